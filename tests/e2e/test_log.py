"""The diagnostic log and fatal errors, seen from outside: a test program linked with the core
library runs from bin/ of a temporary installation and logs what it is told to."""

import os
import shutil
import tempfile

import unittest

import harness
from harness import EXIT_FATAL, WINDOWS


class LogTest(harness.InstallTestCase):
    program = harness.tool("log_tool")

    def test_log_file_is_named_after_the_base_name_and_emptied_by_the_first_line(self):
        # A dotted name: the base name ends at the first '.' of the file name.
        self.install.cleanup()
        self.install = harness.Install("Tool.app", self.program)
        log_path = os.path.join(self.install.bin, "Tool.log.txt")
        with open(log_path, "w") as f:
            f.write("left by an earlier run\n")
        r = self.install.run("log:first", "log:second")
        self.assertEqual(r.code, 0, r)
        with open(log_path, "rb") as f:
            raw = f.read()
        self.assertEqual(raw.decode().replace("\r\n", "\n"), "first\nsecond\n")
        # Text mode on Windows: a line break is stored as CR LF.
        self.assertEqual(raw.count(b"\r\n"), 2 if WINDOWS else 0)
        self.assertEqual(r.stdout, "first\nsecond\n")

    def test_a_run_that_logs_nothing_leaves_the_old_file(self):
        self.install.write("bin/Tool.log.txt", "old\n")
        r = self.install.run()
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.install.log(), "old\n")

    def test_messages_come_out_verbatim(self):
        r = self.install.run("log:100%s %d %n done", "lognull", "string:label=text",
                             "string:nolabel", "int:-42", "int64:-8589934592", "emptyargs",
                             "args")
        self.assertEqual(r.code, 0, r)
        lines = self.install.log().split("\n")
        self.assertEqual(lines[0], "100%s %d %n done")
        self.assertEqual(lines[1], "null pointer")
        self.assertEqual(lines[2], "label: text")
        # No label and no text: ": " and "null pointer".
        self.assertEqual(lines[3], ": null pointer")
        self.assertEqual(lines[4], "int: -42")
        self.assertEqual(lines[5], "int64: -8589934592")
        self.assertEqual(lines[6], "null pointer")
        # logArgs: one message whose lines follow each other.
        self.assertEqual(lines[8:16], ["log:100%s %d %n done", "lognull", "string:label=text",
                                       "string:nolabel", "int:-42", "int64:-8589934592",
                                       "emptyargs", "args"])
        self.assertEqual(r.stdout, self.install.log())

    def test_program_name_lines_under_their_topic(self):
        r = self.install.run("-doLog", "getProgBaseName", "log:hello")
        self.assertEqual(r.code, 0, r)
        lines = self.install.log().split("\n")
        exe = harness.native_path(self.install.exe)
        self.assertEqual(lines[0], "Program: " + exe)
        base = exe[: len(exe) - len(harness.EXE)]
        self.assertEqual(lines[1], "Program basename: " + base)
        self.assertEqual(lines[2], "hello")

    def test_long_executable_paths_are_read_whole(self):
        # The module path is read into 512 bytes first, then 1024, 2048...: a path of exactly
        # 512 bytes fills the first buffer and needs the second read.
        for length in [511, 512, 513, 1100]:
            with self.subTest(length=length):
                root = tempfile.mkdtemp(prefix="launcher-long-")
                self.addCleanup(shutil.rmtree, root, ignore_errors=True)
                tail = len(harness.native_path(os.path.join(root, "bin", "Tool" + harness.EXE)))
                # Directories of at most 100 letters each, one separator before each.
                pad = length - tail
                dirs = ["d" * 100] * ((pad - 1) // 101)
                dirs.append("d" * (pad - 101 * len(dirs) - 1))
                install = harness.Install("Tool", self.program, root=os.path.join(root, *dirs))
                self.assertEqual(len(harness.native_path(install.exe)), length)
                r = install.run("-doLog", "getProgBaseName", "log:end")
                self.assertEqual(r.code, 0, r)
                self.assertEqual(install.log(),
                                 "Program: %s\nProgram basename: %s\nend\n"
                                 % (harness.native_path(install.exe),
                                    harness.native_path(os.path.join(install.bin, "Tool"))))

    def test_unwritable_log_file_keeps_the_console_and_moves_to_the_user_state_dir(self):
        # Tests run as root, who writes anywhere: a directory in the log file's place cannot
        # be opened as a file, whoever asks.
        os.mkdir(self.install.log_path)
        state = self.install.mkdir("state")
        r = self.install.run("log:kept", "log:also kept",
                             extra_env={"XDG_STATE_HOME": state, "LOCALAPPDATA": state})
        self.assertEqual(r.code, 0, r)
        lines = r.stdout.splitlines()
        self.assertEqual(lines[1:], ["kept", "also kept"], r)
        self.assertTrue(lines[0].startswith("Log file: "), r)
        moved = lines[0][len("Log file: "):].split(" (cannot write ")[0]
        # Wine sets LOCALAPPDATA itself, inside its prefix.
        if not harness.WINDOWS:
            self.assertEqual(moved, os.path.join(state, "Tool", "Tool.log.txt"))
        self.assertTrue(moved.endswith(harness.SEP.join(["", "Tool", "Tool.log.txt"])), r)
        moved = harness.host_path(moved)
        self.addCleanup(os.remove, moved)
        with open(moved, encoding="utf-8") as f:
            self.assertEqual(f.read().replace("\r\n", "\n"), "kept\nalso kept\n")
        self.assertTrue(os.path.isdir(self.install.log_path))

    @unittest.skipIf(harness.WINDOWS, "Wine sets LOCALAPPDATA itself")
    def test_no_log_file_anywhere_still_prints_the_console_lines(self):
        os.mkdir(self.install.log_path)
        blocked = self.install.write("state", "a file where the directory should be")
        r = self.install.run("log:kept", extra_env={"XDG_STATE_HOME": blocked,
                                                   "LOCALAPPDATA": blocked})
        self.assertEqual(r.code, 0, r)
        self.assertEqual(r.stdout, "kept\n")


class FatalErrorTest(harness.InstallTestCase):
    program = harness.tool("log_tool")

    def test_fatal_error_ends_the_process_with_minus_one(self):
        cases = [
            ("with a message", ["log:before", "fatal:Something broke", "log:after"],
             "before\nSomething broke\n"),
            ("with a null message", ["fatalnull", "log:after"], ""),
        ]
        for title, args, stdout in cases:
            with self.subTest(title):
                r = self.install.run(*args)
                self.assertEqual(r.code, EXIT_FATAL, r)
                self.assertEqual(r.stdout, stdout)
                # The message itself is not written to the log file.
                self.assertNotIn("Something broke", self.install.log() or "")
                self.assertNotIn("after", self.install.log() or "")


class SystemErrorTest(harness.InstallTestCase):
    program = harness.tool("log_tool")

    def test_system_error_texts(self):
        r = self.install.run("syserr:2", "syserr:987654")
        self.assertEqual(r.code, 0, r)
        lines = r.stdout.split("\n")
        # A known code gives the system's text with its trailing line break.
        self.assertTrue(lines[0].startswith("syserr[") and len(lines[0]) > 8, r)
        self.assertEqual(lines[1], "]")
        self.assertEqual(lines[2], "syserr[<none>]")


class LauncherLogTest(harness.InstallTestCase):
    """The real launcher's trace of a start that finds no runtime."""

    def test_program_basename_is_logged_once(self):
        # Every file name the start builds asks for the base name; the trace names it once,
        # whether -doLog is given or set by the environment file after the first lookup.
        extra = {} if WINDOWS else {"PATH": "/usr/bin:/bin"}
        for label, args, env_text in [("option", ["-doLog"], None),
                                      ("topic", ["-doLog", "getProgBaseName"], None),
                                      ("environment file", [], "set DOLOG true\n")]:
            with self.subTest(label):
                if env_text:
                    self.install.write("config/Tool.env", env_text)
                r = self.install.run(*args, extra_env=extra,
                                     unset=("USEJREHOMEDIR", "JAVA_HOME", "DOLOG"))
                self.assertEqual(r.code, EXIT_FATAL, r)
                log = self.install.log()
                base = harness.native_path(os.path.join(self.install.bin, "Tool"))
                self.assertEqual(log.count("Program basename: %s\n" % base), 1, log)
                os.remove(self.install.log_path)


if __name__ == "__main__":
    harness.main()
