"""Why a start failed reaches the user whatever went wrong, with the real JVM: the console's
error stream (also when the standard output goes elsewhere), the log's last lines and the
message of the "Error" box (the text fatalError prints) carry the JVM's own words, whatever
JNI_CreateJavaVM returned; a long text keeps its end, where the reason is; an exception from
main shows its chain of causes, the root last; a VM that aborts has its line written by
the crash path, and one that gives up while it is being created is reported by the normal
path, with the launcher's exit code."""

import os
import shutil
import subprocess
import unittest

import harness
import launch_apps
from harness import EXIT_FATAL, WINDOWS

STARTED = "Demo: main returns"
# A helper whose getExceptionString gives the throwable's first line alone, as toString() does.
FIRST_LINE_HELPER = """package com.veltronics.common.utils.jar;
public final class JarHelper {
    public static String getMainClass(String jarPath, boolean internalForm) {
        return internalForm ? "demo/Demo" : "demo.Demo";
    }
    public static String getExceptionString(Throwable throwable) {
        return String.valueOf(throwable);
    }
}
"""


def first_line_helper(directory):
    """Builds the helper above as a jar in directory; returns its path without ".jar"."""
    source = os.path.join(directory, "com", "veltronics", "common", "utils", "jar")
    os.makedirs(source)
    with open(os.path.join(source, "JarHelper.java"), "w", encoding="utf-8") as f:
        f.write(FIRST_LINE_HELPER)
    bin_dir = os.path.join(launch_apps.JDK_HOME, "bin")
    subprocess.run([os.path.join(bin_dir, "javac"), "--release", "11", "-d", directory,
                    os.path.join(source, "JarHelper.java")], check=True, timeout=120)
    subprocess.run([os.path.join(bin_dir, "jar"), "cf", os.path.join(directory, "helper.jar"),
                    "-C", directory, "com"], check=True, timeout=120)
    return os.path.join(directory, "helper")
ABORT_IN_CREATION = ["-XX:+UnlockDiagnosticVMOptions", "-XX:-CreateCoredumpOnCrash",
                     "-XX:AbortVMOnException=java.lang.module.FindException",
                     "--add-modules=no.such"]


@unittest.skipIf(WINDOWS, "needs the real Java runtimes")
class RefusalReasonTest(harness.InstallTestCase):
    name = "Demo"

    def run_app(self, home, *args, helper="jarhelper"):
        """Runs with -doLog, the standard output to a file of its own and the standard error to
        a pipe; returns the exit code, the error stream, the output file and the log."""
        self.install = harness.Install("Demo")
        self.addCleanup(self.install.cleanup)
        launch_apps.install_app(self.install, helper=None)
        with open(helper + ".jar" if os.path.isabs(helper) else launch_apps.jar(helper),
                  "rb") as f:
            self.install.write("lib/jarhelper.jar", f.read(), "wb")
        env = dict(os.environ)
        for name in ("DOLOG", "USEMAXMEMJVM", "JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS"):
            env.pop(name, None)
        env.update({"USEJREHOMEDIR": home, "XDG_STATE_HOME": self.install.path("no-state")})
        out_path = self.install.path("stdout.txt")
        with open(out_path, "wb") as out:
            proc = subprocess.run([self.install.exe, "-doLog"] + list(args), env=env,
                                  cwd=self.install.root, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.PIPE, timeout=120)
        with open(out_path, encoding="utf-8", errors="replace") as f:
            stdout = f.read()
        return (proc.returncode, proc.stderr.decode("utf-8", "replace"), stdout,
                self.install.log() or "")

    def test_every_refusal_gives_its_reason(self):
        # title, arguments, exit code, the reason's line (the last of the message); the last
        # row is the control: a start that works says nothing on the error stream
        rows = [
            ("-Xss1k (JNI_ERR)", ["-Xss1k"], EXIT_FATAL,
             "The Java thread stack size specified is too small"),
            ("-Xmx1q (JNI_EINVAL)", ["-Xmx1q"], EXIT_FATAL, "Invalid maximum heap size: -Xmx1q"),
            ("-Xms2g -Xmx1g (the VM gives up)", ["-Xms2g", "-Xmx1g"], EXIT_FATAL,
             "Initial heap size set to a larger value than the maximum heap size"),
            ("a flag dump of 100 KB, then an unknown module",
             ["-XX:+PrintFlagsFinal", "--add-modules=no.such"], EXIT_FATAL,
             "java.lang.module.FindException: Module no.such not found"),
            ("control: a start that works", [], 0, None),
        ]
        for home in launch_apps.runtimes():
            for title, args, code, reason in rows:
                with self.subTest(title, home=home):
                    got, stderr, stdout, log = self.run_app(home, *args)
                    self.assertEqual(got, code, (stderr, stdout[-2000:]))
                    if reason is None:
                        self.assertIn(STARTED, stdout)
                        self.assertNotIn("Cannot start JVM", stderr + log)
                        continue
                    message = stderr.rstrip("\n").split("Cannot start JVM")[-1]
                    # The message fatalError prints (and shows in the box) ends with the reason.
                    self.assertIn("Cannot start JVM", stderr)
                    self.assertTrue(message.splitlines()[-1].startswith(reason), message[-500:])
                    self.assertLess(len(message), 17000)
                    # So does the log.
                    self.assertTrue(log.rstrip("\n").splitlines()[-1].startswith(reason),
                                    log[-500:])

    def test_an_exception_from_main_shows_its_causes(self):
        chain = ["java.lang.RuntimeException: No toolkit found",
                 "Caused by: java.lang.IllegalStateException: in the middle",
                 "Caused by: java.lang.UnsatisfiedLinkError: libawt missing"]
        # title, helper jar (the old one gives toString() alone, the current one the stack
        # trace), argument, the message's lines without stack frames
        built = self.install.mkdir("first-line-helper")
        first_line = first_line_helper(built)
        cases = [
            ("three levels, a helper that gives the first line", first_line,
             "chain:No toolkit found:libawt missing", chain),
            ("three levels, a helper that gives the stack trace", "jarhelper",
             "chain:No toolkit found:libawt missing", chain),
            ("control: no cause", first_line, "throw:Boom",
             ["java.lang.IllegalStateException: Boom"]),
        ]
        for title, helper, arg, lines in cases:
            with self.subTest(title):
                got, stderr, stdout, log = self.run_app(launch_apps.JDK_HOME, arg, helper=helper)
                self.assertEqual(got, EXIT_FATAL, stderr)
                shown = [line for line in stderr.splitlines() if not line.startswith("\t")]
                # Each cause once, the root last.
                self.assertEqual(shown[-len(lines):], lines, stderr)
                self.assertEqual(len([line for line in shown if line in lines]), len(lines))
                # The log ends with the same message.
                logged = [line for line in log.splitlines() if line and not line.startswith("\t")]
                self.assertEqual(logged[-len(lines):], lines, log[-500:])

    def test_a_vm_that_aborts(self):
        # While it is being created: the normal path reports, with the launcher's exit code.
        got, stderr, stdout, log = self.run_app(launch_apps.JDK_HOME, *ABORT_IN_CREATION)
        self.assertEqual(got, EXIT_FATAL, stderr[-2000:])
        self.assertIn("Cannot start JVM:\n", stderr)
        message = log[log.rindex("Cannot start JVM:\n"):]
        self.assertIn("Saw java.lang.module.FindException, aborting", message)
        # After creation: the crash path's line on the error stream and in the log.
        got, stderr, stdout, log = self.run_app(
            launch_apps.JDK_HOME, "-XX:+UnlockDiagnosticVMOptions",
            "-XX:AbortVMOnException=java.lang.IllegalStateException", "throw:Boom")
        self.assertEqual(got, -6, stderr[-2000:])
        self.assertIn("JVM aborted", stderr.splitlines())
        self.assertNotIn("JVM aborted", stdout)
        self.assertIn("\nJVM aborted\n", log)


@unittest.skipIf(WINDOWS, "needs the real Java runtimes")
class EmbeddingHostReasonTest(harness.InstallTestCase):
    """A host that embeds the launcher core has no launcher entry: with logging on, its log
    still ends with the reason."""

    name = "Demo"
    program = os.path.join(harness.CONFIG["build_dir"], "embed", "embed_host")

    def test_the_hosts_log_ends_with_the_reason(self):
        shutil.copy(os.path.join(harness.CONFIG["build_dir"], "embed", "liblauncher_embed.so"),
                    self.install.bin)
        launch_apps.install_app(self.install)
        # title, arguments, exit code, the reason as the log's last line (None: a start that
        # works, the control)
        cases = [("-Xss1k", ["-Xss1k"], EXIT_FATAL,
                  "The Java thread stack size specified is too small"),
                 ("control: a start that works", [], 0, None)]
        for title, args, code, reason in cases:
            with self.subTest(title):
                if os.path.exists(self.install.log_path):
                    os.remove(self.install.log_path)
                environment = launch_apps.runtime_env()
                environment["DOLOG"] = "1"
                r = self.install.run(*args, extra_env=environment)
                self.assertEqual(r.code, code, r)
                log = self.install.log() or ""
                if reason is None:
                    self.assertNotIn("Cannot start JVM", log + r.stderr)
                    continue
                self.assertIn(reason, r.stderr)
                self.assertTrue(log.rstrip("\n").splitlines()[-1].startswith(reason), log[-500:])

if __name__ == "__main__":
    harness.main()
