"""-noErrorBox (NOERRORBOX): a failed start on a display where no one presses OK ends at once,
with the message on the console and in the log file, and no "Error" box appears."""

import os
import unittest

import harness
from harness import EXIT_FATAL, JVM_LIBRARY, WINDOWS


class NoErrorBoxTest(harness.InstallTestCase):
    def run_without_runtime(self, args, settings):
        # No runtime anywhere: the start fails with "Cannot load ...". Wine's own PATH holds none;
        # on Linux only the system directories are left.
        extra = {} if WINDOWS else {"PATH": "/usr/bin:/bin"}
        extra.update(settings)
        # A box would wait for OK until the time-out: ending at all is the check that none waits.
        return harness.run(self.install.exe, args, extra_env=extra,
                           unset=[n for n in ("USEJREHOMEDIR", "JAVA_HOME", "NOERRORBOX", "DOLOG")
                                  if n not in settings],
                           display=True, timeout=90)

    def test_a_failed_start_ends_at_once_on_the_console_and_in_the_log(self):
        message = "Cannot load %s (path set?)" % JVM_LIBRARY
        env_file = self.install.path("config", "Tool.env")
        cases = [
            ("option", ["-noErrorBox"], {}, None),
            ("option in other letters", ["-NOERRORBOX"], {}, None),
            ("environment form", [], {"NOERRORBOX": "true"}, None),
            ("environment file", [], {}, "set NOERRORBOX true\n"),
            ("with -doLog", ["-noErrorBox", "-doLog"], {}, None),
        ]
        for label, args, settings, env_text in cases:
            with self.subTest(label):
                if env_text:
                    self.install.write("config/Tool.env", env_text)
                r = self.run_without_runtime(args, settings)
                if env_text:
                    os.remove(env_file)
                self.assertEqual(r.code, EXIT_FATAL, r)
                self.assertIn(message + "\n", r.stdout)
                log = self.install.log()
                self.assertIsNotNone(log, "no log file: %r" % r)
                self.assertEqual(log.splitlines()[-1], message)
                os.remove(self.install.log_path)


if __name__ == "__main__":
    harness.main()
