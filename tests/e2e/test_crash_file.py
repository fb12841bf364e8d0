"""The JVM's crash report goes to the per-user state directory (where the log falls back to),
not the current directory, unless the user chose a place with -XX:ErrorFile; when the VM
aborts after it started, the launcher's line names the file."""

import glob
import os
import re
import shutil
import tempfile
import unittest

import harness
import launch_apps

ABORT = ["-XX:+UnlockDiagnosticVMOptions",
         "-XX:AbortVMOnException=java.lang.IllegalStateException", "throw:Boom"]


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class CrashFileTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)
        self.scratch = tempfile.mkdtemp(prefix="launcher-crash-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.state = os.path.join(self.scratch, "state")
        self.cwd = os.path.join(self.scratch, "cwd")
        os.makedirs(self.cwd)

    def run_demo(self, *args, **settings):
        env = dict(launch_apps.runtime_env(), XDG_STATE_HOME=self.state, NOERRORBOX="true")
        env.update(settings)
        return self.install.run(*args, extra_env=env, cwd=self.cwd,
                                unset=[n for n in ("DOLOG", "JAVA_TOOL_OPTIONS",
                                                   "JDK_JAVA_OPTIONS") if n not in env])

    def test_the_report_goes_to_the_state_directory_and_is_named(self):
        result = self.run_demo("-doLog", *ABORT)
        self.assertEqual(result.code, -6, result)
        reports = glob.glob(os.path.join(self.state, "Demo", "hs_err_pid*.log"))
        self.assertEqual(len(reports), 1, result)
        self.assertEqual(os.listdir(self.cwd), [])
        line = "The JVM's crash report: " + reports[0]
        lines = result.stderr.splitlines()
        self.assertIn("JVM aborted", lines)
        self.assertIn(line, lines)
        self.assertIn("\nJVM aborted\n%s\n" % line, self.install.log())
        self.assertIn("-XX:ErrorFile=%s/Demo/hs_err_pid%%p.log" % self.state, self.install.log())

    def test_the_users_own_error_file_is_kept(self):
        mine = os.path.join(self.scratch, "mine_%p.log")
        cases = [
            ("on the command line", ["-XX:ErrorFile=" + mine], {}),
            ("in JAVA_TOOL_OPTIONS", [], {"JAVA_TOOL_OPTIONS": "-XX:ErrorFile=" + mine}),
        ]
        for title, args, settings in cases:
            with self.subTest(title):
                for old in glob.glob(os.path.join(self.scratch, "mine_*.log")):
                    os.remove(old)
                result = self.run_demo("-doLog", *args, *ABORT, **settings)
                self.assertEqual(result.code, -6, result)
                self.assertEqual(len(glob.glob(os.path.join(self.scratch, "mine_*.log"))), 1,
                                 result)
                self.assertFalse(glob.glob(os.path.join(self.state, "Demo", "hs_err_pid*")))
                self.assertIn("JVM aborted", result.stderr.splitlines())
                self.assertNotIn("The JVM's crash report", result.stderr)
                self.assertEqual(len(re.findall(r"^-XX:ErrorFile=", self.install.log(), re.M)),
                                 len(args), self.install.log())


if __name__ == "__main__":
    harness.main()
