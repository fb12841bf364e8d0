"""Windows, the JVM's print hook with a stand-in jvm.dll built against the Universal C runtime
as a real one is (the launcher uses msvcrt): the hook must not use the FILE* it is handed,
formats C99 forms ("%zu", "%hhd", "%lld") itself and writes to the console stream the FILE*
stands for; the refusal's reason then reaches the error stream and the log's last line. The
msvcrt stand-in is the control."""

import os
import unittest

import harness
from harness import EXIT_FATAL

REASON = "Could not reserve enough space for heap"


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM libraries are Windows DLLs")
class HookStandinTest(harness.InstallTestCase):
    name = "Demo"

    def test_refusal_through_the_print_hook(self):
        # title, stand-in library, the C runtime function the VM ends with, text on stdout
        # (None: nothing of the hook's), the reason's last line on stderr and in the log. The
        # VM's exit and _exit are met in its import table, so it gets no "exit" or "abort"
        # hook, which it would list among its input arguments; "vfprintf" stays, since
        # Windows has no copy of the console streams to give the VM's words.
        ucrt_last = REASON + " (%d bytes, 44, -5000000000)" % len(REASON)
        rows = [
            ("Universal C runtime", harness.STANDIN_UCRT_DLL, "exit",
             "stand-in JVM (ucrt): ", ucrt_last),
            ("Universal C runtime, _exit", harness.STANDIN_UCRT_DLL, "_exit",
             "stand-in JVM (ucrt): ", ucrt_last),
            ("control: msvcrt", harness.STANDIN_DLL, "exit", None, REASON),
            ("msvcrt, _exit", harness.STANDIN_DLL, "_exit", None, REASON),
        ]
        for title, dll, way, out_text, last in rows:
            with self.subTest(title):
                home = harness.standin_home(self, dll)
                if os.path.exists(self.install.log_path):
                    os.remove(self.install.log_path)
                options_file = os.path.join(home, "options.txt")
                r = self.install.run("-doLog", extra_env={
                    "USEJREHOMEDIR": harness.native_path(home),
                    "STANDIN_JVM_OPTIONS_FILE": harness.native_path(options_file),
                    "STANDIN_JVM_EXIT_WITH": way,
                    "STANDIN_JVM_EXIT_IN_CREATE": REASON})
                if out_text:
                    self.assertIn(out_text.strip() + " ", r.stdout)
                    self.assertRegex(r.stdout, r"options, hooks: vfprintf\r?\n", r)
                else:
                    with open(options_file, encoding="utf-8") as f:
                        hooks = [line for line in f.read().splitlines()
                                 if line.startswith("hook: ")]
                    self.assertEqual(hooks, ["hook: vfprintf"])
                stderr = r.stderr.replace("\r\n", "\n")
                self.assertEqual(r.code, EXIT_FATAL, r)
                hook_err, _, message = stderr.partition("Cannot start JVM:\n")
                # The hook's own lines, on the stream the JVM meant.
                self.assertEqual(hook_err, "Error occurred during initialization of VM\n"
                                 + last + "\n", r)
                if out_text:
                    self.assertIn(out_text, r.stdout)
                    options = r.stdout.split(out_text)[1].split(" ")[0]
                    self.assertTrue(options.isdigit() and int(options) > 3, r)
                # The message, whose last lines are the reason: on the error stream too, and
                # the log's last line.
                self.assertTrue(message.endswith(
                    "Error occurred during initialization of VM\n" + last + "\n"), r)
                log = (self.install.log() or "").replace("\r\n", "\n")
                self.assertEqual(log.rstrip("\n").splitlines()[-1], last, log[-600:])


if __name__ == "__main__":
    harness.main()
