"""The Linux "Error" dialog stays on the screen whatever the message: a text of many long lines
is cut (its first line and its last lines kept, the reason being at the end) so that the title
and the OK button can be reached; the console still gets the message whole."""

import re
import subprocess
import time
import unittest

import harness
from harness import EXIT_FATAL, WINDOWS


def geometry(window):
    """The window's width and height, and the screen's, from xwininfo."""
    out = subprocess.run(["xwininfo", "-id", window], stdout=subprocess.PIPE, timeout=30,
                         check=True).stdout.decode()
    root = subprocess.run(["xwininfo", "-root"], stdout=subprocess.PIPE, timeout=30,
                          check=True).stdout.decode()

    def size(text):
        return (int(re.search(r"Width: (\d+)", text).group(1)),
                int(re.search(r"Height: (\d+)", text).group(1)))
    return size(out), size(root)


@unittest.skipIf(WINDOWS, "the X11 dialog")
class ErrorBoxFitTest(harness.InstallTestCase):
    program = harness.tool("log_tool")

    def show(self, message):
        with harness.started(self.install.exe, ["fatal:" + message]) as proc:
            dialog = harness.wait_for(lambda: harness.x_windows("--name", "^Error$"))
            self.assertTrue(dialog, "no Error dialog appeared")
            button = harness.wait_for(lambda: harness.x_windows("--name", "^OK$"))
            self.assertTrue(button, "the dialog has no OK button")
            (width, height), (screen_width, screen_height) = geometry(dialog[0])
            subprocess.run(["xdotool", "mousemove", "--window", button[0], "20", "10",
                            "click", "1"], check=True, timeout=30)
            r = harness.finish(proc, 60)
        self.assertEqual(r.code, EXIT_FATAL, r)
        self.assertEqual(r.stdout, message + "\n")
        return width, height, screen_width, screen_height

    def test_box_within_the_screen(self):
        # title, message: a long flag dump with the reason last, one very wide line, and a
        # short message as the control that is shown as it is
        dump = "\n".join("bool Flag%04d = false {product} {default}" % i for i in range(400))
        cases = [
            ("400 lines", "Cannot start JVM:\n" + dump + "\nModule no.such not found"),
            ("a line of 3,000 characters", "Cannot start JVM:\n" + "x" * 3000),
            ("control: three short lines", "first\nsecond\nthird"),
        ]
        for title, message in cases:
            with self.subTest(title):
                width, height, screen_width, screen_height = self.show(message)
                self.assertLessEqual(width, screen_width, title)
                self.assertLessEqual(height, screen_height, title)
                if title.startswith("control"):
                    # The same dialog as ever: one line of text per line of the message.
                    self.assertLess(height, 200, title)


@unittest.skipUnless(WINDOWS, "the Windows message box")
class WindowsErrorBoxFitTest(harness.InstallTestCase):
    program = harness.tool("log_tool")

    def test_box_within_the_screen(self):
        dump = "\n".join("bool Flag%04d = false {product} {default}" % i for i in range(400))
        # title, message, whether the box must be cut (the control is shown as it is)
        cases = [
            ("400 lines", "Cannot start JVM:\n" + dump + "\nModule no.such not found", True),
            ("control: three short lines", "first\nsecond\nthird", False),
        ]
        for title, message, cut in cases:
            with self.subTest(title):
                with harness.started(self.install.exe, ["fatal:" + message],
                                     display=True) as proc:
                    closer = harness.run(harness.tool("box_closer"), ["Error", "60"],
                                         display=True)
                    r = harness.finish(proc, 60)
                self.assertEqual(closer.code, 0, closer)
                self.assertEqual(r.code, EXIT_FATAL, r)
                self.assertEqual(r.stdout, message + "\n")
                found = dict(line.split("=", 1) for line in closer.stdout.splitlines()
                             if "=" in line)
                left, top, right, bottom = map(int, found["box"].split())
                width, height = map(int, found["screen"].split())
                self.assertTrue(0 <= left and right <= width and 0 <= top and bottom <= height,
                                closer.stdout[-300:])
                shown = closer.stdout.split("text=", 1)[1]
                self.assertEqual("\u2026" in shown or "..." in shown or
                                 "Module no.such not found" in shown and "Flag0200" not in shown,
                                 cut, shown[:300])


if __name__ == "__main__":
    harness.main()
