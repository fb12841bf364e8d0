"""Windows: the windowed twin launcherw.exe. Started from a console (console_host stands in
for a command prompt and hands it no standard handle), it attaches to that console, so that
the trace and error texts appear there; without a console a fatal error still shows the
"Error" box; with its output redirected, the output goes where it was sent.

What works under Wine: `wine cmd /c launcherw.exe` from a test gives cmd the test's pipes,
which the twin inherits, so it never attaches; and a console made without a display has no
screen buffer to read back. console_host therefore allocates a console of its own on the
test display, starts the twin without handles and reads the console's screen afterwards."""

import unittest

import harness
from harness import EXIT_FATAL, WINDOWS

MISSING_JVM = "Cannot load jvm.dll (path set?)"


@unittest.skipUnless(WINDOWS, "the Windows windowed twin")
class WindowedTwinTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        self.program = harness.CONFIG["launcherw"]
        super().setUp()
        self.nowhere = harness.native_path(self.install.path("no-java"))

    def test_text_reaches_the_console_it_was_started_from(self):
        home = harness.standin_home(self)
        # Under Wine a console has a screen buffer to read back only on a display.
        r = harness.run(harness.tool("console_host"),
                        [harness.native_path(self.install.exe), "alpha", "-doLog"],
                        extra_env={"USEJREHOMEDIR": harness.native_path(home)}, display=True)
        # The console's screen, as console_host read it after the program ended.
        self.assertIn("stand-in JVM: arg[0]=alpha\n", r.stdout, r)
        self.assertIn("stand-in JVM: s_logLogger(INFO | Destroying JVM)\n", r.stdout, r)
        self.assertEqual(r.code, 0, r)

    def test_fatal_error_shows_the_box_and_reaches_the_console(self):
        with harness.started(harness.tool("console_host"),
                             [harness.native_path(self.install.exe)],
                             extra_env={"USEJREHOMEDIR": self.nowhere}, display=True) as proc:
            closer = harness.run(harness.tool("box_closer"), ["Error", "60"], display=True)
            self.assertEqual(closer.code, 0, closer)
            self.assertIn("text=" + MISSING_JVM + "\n", closer.stdout)
            r = harness.finish(proc, 60)
        self.assertEqual(r.code, EXIT_FATAL, r)
        self.assertIn(MISSING_JVM + "\n", r.stdout)

    def test_redirected_output_stays_redirected(self):
        r = self.install.run(extra_env={"USEJREHOMEDIR": self.nowhere})
        self.assertEqual(r.code, EXIT_FATAL, r)
        self.assertEqual(r.stdout, MISSING_JVM + "\n")

    def test_fatal_error_without_a_console_shows_the_box(self):
        with harness.started(self.install.exe, extra_env={"USEJREHOMEDIR": self.nowhere},
                             display=True) as proc:
            closer = harness.run(harness.tool("box_closer"), ["Error", "60"], display=True)
            self.assertEqual(closer.code, 0, closer)
            self.assertIn("caption=Error\n", closer.stdout)
            self.assertIn("text=" + MISSING_JVM + "\n", closer.stdout)
            r = harness.finish(proc, 60)
        self.assertEqual(r.code, EXIT_FATAL, r)


if __name__ == "__main__":
    harness.main()
