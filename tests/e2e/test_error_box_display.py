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
        proc = harness.start(self.install.exe, ["fatal:" + message], display=True)
        try:
            closer = harness.run(harness.tool("box_closer"), ["Error", "60"], display=True)
            self.assertEqual(closer.code, 0, closer)
            self.assertIn("caption=Error\n", closer.stdout)
            self.assertIn("text=" + message + "\n", closer.stdout)
            out, _ = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(proc.returncode, EXIT_FATAL)
        # The console line comes after the box was dismissed.
        self.assertEqual(out.decode().replace("\r\n", "\n"), message + "\n")

    def test_null_message_shows_no_box(self):
        r = harness.run(self.install.exe, ["fatalnull"], display=True)
        self.assertEqual(r.code, EXIT_FATAL, r)
        closer = harness.run(harness.tool("box_closer"), ["Error", "1"], display=True)
        self.assertEqual(closer.code, 1, closer)


if __name__ == "__main__":
    harness.main()
