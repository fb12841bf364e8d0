"""The Linux "Error" dialog of a fatal error, on an X display: a window titled "Error" with the
message and an OK button appears, the process waits until OK is pressed, and only then prints
the message and ends with exit code -1. A screenshot of the dialog is kept among the build's
artefacts."""

import os
import subprocess
import time
import unittest

import harness
import launch_apps
from harness import EXIT_FATAL, WINDOWS

ARTEFACTS = os.path.join(harness.CONFIG["build_dir"], "artefacts")


def wait_for_window(name):
    return harness.wait_for(lambda: harness.x_windows("--name", name))


@unittest.skipIf(WINDOWS, "the X11 dialog; the Windows message box has its own test")
class ErrorDialogTest(harness.InstallTestCase):
    program = harness.tool("log_tool")

    def test_dialog_shows_and_waits_for_ok(self):
        message = "Cannot load libjvm.so (path set?)"
        with harness.started(self.install.exe, ["fatal:" + message]) as proc:
            dialog = wait_for_window("^Error$")
            self.assertTrue(dialog, "no Error dialog appeared")
            button = wait_for_window("^OK$")
            self.assertTrue(button, "the dialog has no OK button")
            time.sleep(0.3)
            os.makedirs(ARTEFACTS, exist_ok=True)
            subprocess.run(["xwd", "-root", "-silent", "-out",
                            os.path.join(ARTEFACTS, "error_dialog.xwd")], check=True, timeout=60)
            # Still waiting for the user: nothing printed, the process alive.
            self.assertIsNone(proc.poll())
            subprocess.run(["xdotool", "mousemove", "--window", button[0], "20", "10",
                            "click", "1"], check=True, timeout=30)
            r = harness.finish(proc, 60)
        self.assertEqual(r.code, EXIT_FATAL, r)
        self.assertEqual(r.stdout, message + "\n")
        self.assertFalse(harness.x_windows("--name", "^Error$"))

    def test_dismissed_with_the_return_key(self):
        with harness.started(self.install.exe, ["fatal:first line\nsecond line"]) as proc:
            dialog = wait_for_window("^Error$")
            self.assertTrue(dialog, "no Error dialog appeared")
            time.sleep(0.3)
            # Keys go to the window under the pointer when no window manager runs.
            subprocess.run(["xdotool", "mousemove", "--window", dialog[0], "5", "5",
                            "key", "Return"], check=True, timeout=30)
            r = harness.finish(proc, 60)
        self.assertEqual(r.code, EXIT_FATAL, r)
        self.assertEqual(r.stdout, "first line\nsecond line\n")

    def test_a_jvm_that_refuses_to_start_shows_its_reason(self):
        install = harness.Install("Demo")
        self.addCleanup(install.cleanup)
        launch_apps.install_app(install)
        with harness.started(install.exe, ["-Xms2g", "-Xmx1g"],
                             extra_env=launch_apps.runtime_env()) as proc:
            dialog = wait_for_window("^Error$")
            self.assertTrue(dialog, "no Error dialog appeared")
            button = wait_for_window("^OK$")
            time.sleep(0.3)
            os.makedirs(ARTEFACTS, exist_ok=True)
            subprocess.run(["xwd", "-root", "-silent", "-out",
                            os.path.join(ARTEFACTS, "jvm_refusal_dialog.xwd")], check=True,
                           timeout=60)
            self.assertIsNone(proc.poll())
            subprocess.run(["xdotool", "mousemove", "--window", button[0], "20", "10",
                            "click", "1"], check=True, timeout=30)
            r = harness.finish(proc, 60)
        self.assertEqual(r.code, EXIT_FATAL, r)
        self.assertTrue(r.stdout.endswith(
            "Cannot start JVM:\nError occurred during initialization of VM\nInitial heap size "
            "set to a larger value than the maximum heap size\n"), r)

    def test_the_display_keeps_its_state_between_clients(self):
        # The waits above poll with one short-lived client after another. A server that reset
        # whenever its last client left would drop a dialog that connects just then, and the
        # dialog would never appear; the reset would also clear this root window property.
        subprocess.run(["xprop", "-root", "-f", "LAUNCHER_TEST_MARK", "8s", "-set",
                        "LAUNCHER_TEST_MARK", "kept"], check=True, timeout=30)
        for _ in range(3):
            r = subprocess.run(["xprop", "-root", "LAUNCHER_TEST_MARK"], stdout=subprocess.PIPE,
                               timeout=30)
            self.assertIn(b'"kept"', r.stdout)

    def test_without_a_display_only_the_console_line(self):
        r = harness.run(self.install.exe, ["fatal:no display here"], unset=["DISPLAY"])
        self.assertEqual(r.code, EXIT_FATAL, r)
        self.assertEqual(r.stdout, "no display here\n")


if __name__ == "__main__":
    harness.main()
