"""The installation layout end to end: the environment file, EXTEND_COMMAND_LINE, the PATH
prefix and the class and library path discovery, seen from a real process in a temporary
installation. env_tool (copied in as bin/Tool) runs the launcher's environment step and logs
what it left behind; one test runs the launcher itself."""

import os
import shutil
import tempfile
import unittest

import harness
from harness import LIST_SEP, SEP

# Variables the tests set through the file; none may be inherited.
CLEAN = ["GREETING", "LAYOUT_ADDED", "EXTEND_COMMAND_LINE", "DOLOG", "MAKERELATIVEPATHS",
         "MAKEABSOLUTEPATHS", "USEARCHJREROOTDIR"]
INHERITED = harness.native_path("/nonexistent/inherited")


def joined(*parts):
    return SEP.join(parts)


class EnvToolCase(harness.InstallTestCase):
    program = harness.tool("env_tool")

    def setUp(self):
        super().setUp()
        self.base = harness.native_path(self.install.bin) + SEP

    def run_tool(self, *args, cwd=None):
        if os.path.exists(self.install.log_path):
            os.remove(self.install.log_path)
        # The current directory holds no directory named Tool unless a test makes one.
        cwd = cwd or self.install.path("cwd")
        os.makedirs(cwd, exist_ok=True)
        # Wine ignores the Unix PATH (and needs it to start): WINEPATH leads the Windows one.
        path = {"WINEPATH": INHERITED} if harness.WINDOWS else {"PATH": INHERITED}
        result = self.install.run(*args, cwd=cwd, unset=CLEAN, extra_env=path)
        log = self.install.log()
        self.assertIsNotNone(log, result)
        return result, log

    def logged(self, log, label):
        """The value of the log line "label: value"."""
        prefix = label + ": "
        for line in log.split("\n"):
            if line.startswith(prefix):
                return line[len(prefix):]
        self.fail("no %r line in the log:\n%s" % (label, log))

    def prog_args(self, log):
        """progArgs as logged, without the program path."""
        return [line[len("progArgs: "):] for line in log.split("\n")
                if line.startswith("progArgs: ")][1:]


class EnvFileTest(EnvToolCase):
    def test_env_file_and_extend_command_line_show_in_the_log(self):
        self.install.write(
            "config/Tool.env",
            "# greeting for the application\r\n"
            "set GREETING hello # not a comment\r\n"
            "\r\n"
            "  add LAYOUT_ADDED alone\r\n"
            "set EXTEND_COMMAND_LINE ;-Dfrom.env=1;;two words;\r\n"
            "Set GREETING ignored")
        result, log = self.run_tool("first", "-doLog", "show:GREETING", "show:LAYOUT_ADDED")
        self.assertEqual(result.code, 0, result)
        # The process environment and the C runtime agree on each value (else env_tool says so).
        self.assertEqual(self.logged(log, "GREETING"), "hello # not a comment")
        self.assertEqual(self.logged(log, "LAYOUT_ADDED"), "alone")
        self.assertEqual(self.prog_args(log), ["first", "-doLog", "show:GREETING",
                                               "show:LAYOUT_ADDED", "-Dfrom.env=1", "two words"])
        # Every log line is on the console too.
        self.assertIn("GREETING: hello # not a comment\n", result.stdout)

    def test_overlong_field_is_cut_and_logged(self):
        self.install.write("config/Tool.env",
                           "set GREETING " + "v" * 1500 + "\nset LAYOUT_ADDED after\n")
        result, log = self.run_tool("show:GREETING", "show:LAYOUT_ADDED")
        self.assertEqual(self.logged(log, "GREETING"), "v" * 999, result)
        self.assertEqual(self.logged(log, "LAYOUT_ADDED"), "after")
        self.assertIn("readToken: field longer than 999 bytes cut: " + "v" * 40 + "...", log)


class PathSetupTest(EnvToolCase):
    def test_path_starts_with_runtime_homes_and_library_path(self):
        for d in ["lib/java", "lib/libs_amd64/gfx_libs", "lib/Tool/x_libs"]:
            self.install.mkdir(d)
        b = self.base
        homes = [b + joined("..", "lib", "java_amd64"), b + joined("..", "lib", "java")]
        libs = [joined("..", "lib", "Tool", "x_libs"), joined("..", "lib", "Tool"),
                joined("..", "lib", "libs_amd64", "gfx_libs"), joined("..", "lib", "libs_amd64"),
                joined("..", "lib")]
        arch = joined(".", "jre")
        # title, environment file, the elements PATH starts with
        cases = [
            ("no environment file", None, homes + [b + d for d in libs]),
            ("relative paths set by the file", "set MAKERELATIVEPATHS yes\n", homes + libs),
            ("arch root set by the file, an add in front of the inherited PATH",
             "set USEARCHJREROOTDIR %s\nadd PATH mine\n" % arch,
             [b + joined(arch, "java_amd64")] + homes + [b + d for d in libs] + ["mine"]),
        ]
        for title, text, elements in cases:
            with self.subTest(title):
                if text is None:
                    if os.path.exists(self.install.path("config", "Tool.env")):
                        os.remove(self.install.path("config", "Tool.env"))
                else:
                    self.install.write("config/Tool.env", text)
                result, log = self.run_tool("show:PATH")
                path = self.logged(log, "PATH")
                self.assertEqual(path.split(LIST_SEP)[:len(elements) + 1],
                                 elements + [INHERITED], result)


class DiscoveryTest(EnvToolCase):
    def test_worked_example_with_a_tool_directory_in_the_current_directory(self):
        for d in ["config", "lib/plugins_jar", "lib/res_clp"]:
            self.install.mkdir(d)
        for f in ["lib/Tool.jar", "lib/ext.jar", "lib/plugins_jar/a.jar"]:
            self.install.write(f, "x")
        cwd = tempfile.mkdtemp(prefix="launcher-cwd-")
        self.addCleanup(shutil.rmtree, cwd, ignore_errors=True)
        os.makedirs(os.path.join(cwd, "Tool", "own_clp"))
        os.makedirs(os.path.join(cwd, "Tool", "own_libs"))
        b = self.base
        example = [b + joined("..", "config"), b + joined("..", "lib", "res_clp"),
                   b + joined("..", "lib"), b + joined("..", "lib", "plugins_jar"),
                   b + joined("..", "lib", "plugins_jar", "a.jar"), b + joined("..", "lib"),
                   b + joined("..", "lib", "ext.jar"), b + joined("..", "lib", "Tool.jar")]
        result, log = self.run_tool(cwd=cwd)
        self.assertEqual(self.logged(log, "classPath").split(LIST_SEP),
                         [joined("Tool", "own_clp"), "Tool", "Tool"] + example, result)
        self.assertEqual(self.logged(log, "libraryPath").split(LIST_SEP),
                         [joined("Tool", "own_libs"), "Tool", b + joined("..", "lib")])

    def test_empty_installation_gives_empty_lists(self):
        result, log = self.run_tool()
        self.assertIn("classPath: \n", log, result)
        self.assertIn("libraryPath: \n", log)

    def test_link_loop_ends(self):
        self.install.mkdir("lib/b_clp")
        try:
            os.symlink(".", self.install.path("lib", "a_clp"))
            os.symlink("..", self.install.path("lib", "b_clp", "up_clp"))
        except OSError as e:
            self.skipTest("no symbolic links here: %s" % e)
        lib = joined("..", "lib")
        skipped = ("appendPathEntries: link inside a linked directory not followed: "
                   + joined(lib, "a_clp", "a_clp") + "\n")
        # The skip recurs at every start: only a trace mentions it, whatever its topic.
        for args, mentioned in [([], False), (["-doLog", "createJvm"], True)]:
            with self.subTest(args=args):
                result, log = self.run_tool("-makeRelativePaths", *args)
                self.assertEqual(self.logged(log, "classPath").split(LIST_SEP), [
                    joined(lib, "a_clp", "b_clp"), joined(lib, "a_clp"),
                    joined(lib, "b_clp", "up_clp", "b_clp"), joined(lib, "b_clp", "up_clp"),
                    joined(lib, "b_clp"), lib, lib], result)
                self.assertEqual(skipped in log, mentioned, log)
                self.assertEqual("appendPathEntries" in result.stdout, mentioned, result)


class LauncherTest(harness.InstallTestCase):
    def test_env_file_applies_before_the_path_set_up(self):
        # DOLOG set by the file counts from its statement on: the program name's first
        # computation came before the file, the PATH set-up's comes after it.
        self.install.write("config/Tool.env", "set DOLOG getProgBaseName\n")
        result = self.install.run(unset=CLEAN + ["USEJREHOMEDIR"], cwd=self.install.root)
        log = self.install.log() or ""
        base_name = harness.native_path(os.path.join(self.install.bin, "Tool"))
        self.assertIn("Program basename: %s\n" % base_name, log, result)
        self.assertNotIn("Program: ", log)


if __name__ == "__main__":
    harness.main()
