"""The "Error" box of a fatal error, on a real display: it appears with the message, waits for
OK, and only then does the process end with exit code -1."""

import unittest

import harness
from harness import EXIT_FATAL, WINDOWS


@unittest.skipUnless(WINDOWS, "the Windows message box; Linux has its own dialog test")
class ErrorBoxTest(harness.InstallTestCase):
    program = harness.tool("log_tool")

    def test_box_shows_the_message_and_waits_for_ok(self):
        message = "Cannot load jvm.dll (path set?)"
        with harness.started(self.install.exe, ["fatal:" + message], display=True) as proc:
            closer = harness.run(harness.tool("box_closer"), ["Error", "60"], display=True)
            self.assertEqual(closer.code, 0, closer)
            self.assertIn("caption=Error\n", closer.stdout)
            self.assertIn("text=" + message + "\n", closer.stdout)
            r = harness.finish(proc, 60)
        self.assertEqual(r.code, EXIT_FATAL, r)
        # The console line comes after the box was dismissed.
        self.assertEqual(r.stdout, message + "\n")

    def test_null_message_shows_no_box(self):
        r = harness.run(self.install.exe, ["fatalnull"], display=True)
        self.assertEqual(r.code, EXIT_FATAL, r)
        closer = harness.run(harness.tool("box_closer"), ["Error", "1"], display=True)
        self.assertEqual(closer.code, 1, closer)


if __name__ == "__main__":
    harness.main()
