"""Windows, with the stand-in JVM library and a display: a failure on the way to main shows
its message in the "Error" box, and the process ends with -1 once the box is dismissed."""

import os
import shutil
import tempfile
import unittest

import harness

STANDIN_DLL = os.path.join(harness.CONFIG["tools_dir"], "standin_jvm", "jvm.dll")


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class StandinErrorBoxTest(harness.InstallTestCase):
    name = "Demo"

    def test_runner_failure_shows_the_error_box(self):
        home = tempfile.mkdtemp(prefix="launcher-standin-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        os.makedirs(os.path.join(home, "bin", "server"))
        shutil.copy(STANDIN_DLL, os.path.join(home, "bin", "server", "jvm.dll"))
        # name, stand-in settings, message in the box
        cases = [
            ("main missing", {"STANDIN_JVM_MISSING_METHODS": "demo/Demo.main"},
             "Cannot find main method"),
            ("no Main-Class", {"STANDIN_JVM_MAIN_CLASS": "-"},
             "Cannot read Main-Class from Manifest"),
        ]
        for name, settings, message in cases:
            with self.subTest(name):
                env = {"USEJREHOMEDIR": harness.native_path(home)}
                env.update(settings)
                proc = harness.start(self.install.exe, [], extra_env=env, display=True)
                try:
                    closer = harness.run(harness.tool("box_closer"), ["Error", "60"],
                                         display=True)
                    self.assertEqual(closer.code, 0, closer)
                    self.assertIn("text=" + message + "\n", closer.stdout)
                    out, _ = proc.communicate(timeout=60)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                self.assertEqual(proc.returncode, harness.EXIT_FATAL)
                self.assertIn(message + "\n", out.decode("utf-8", "replace").replace("\r\n", "\n"))


if __name__ == "__main__":
    harness.main()
