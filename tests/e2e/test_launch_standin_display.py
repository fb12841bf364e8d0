"""Windows, with the stand-in JVM library and a display: a failure on the way to main shows
its message in the "Error" box, and the process ends with -1 once the box is dismissed."""

import unittest

import harness


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class StandinErrorBoxTest(harness.InstallTestCase):
    name = "Demo"

    def test_runner_failure_shows_the_error_box(self):
        home = harness.standin_home(self)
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
                with harness.started(self.install.exe, [], extra_env=env,
                                     display=True) as proc:
                    closer = harness.run(harness.tool("box_closer"), ["Error", "60"],
                                         display=True)
                    self.assertEqual(closer.code, 0, closer)
                    self.assertIn("text=" + message + "\n", closer.stdout)
                    r = harness.finish(proc, 60)
                self.assertEqual(r.code, harness.EXIT_FATAL, r)
                self.assertIn(message + "\n", r.stdout)


if __name__ == "__main__":
    harness.main()
