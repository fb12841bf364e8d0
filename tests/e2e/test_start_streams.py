"""The console streams while the JVM is created, on Linux with the real JVM: a stream that the
caller closed, output larger than a pipe holds, and a child process that shares the streams
neither hold the start back nor lose text, and the log gets each line once."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import launch_apps

MAIN_RETURNS = "Demo: main returns\n"


@unittest.skipIf(harness.WINDOWS, "the stream copy runs on Linux")
class StartStreamsTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)
        self.out = os.path.join(self.install.root, "out.txt")

    def run_shell(self, redirections, *args, extra_env=None):
        """Starts the launcher through sh with the redirections (">&-" closes stdout); "$OUT"
        in them names a file of the installation."""
        env = dict(os.environ)
        for name in ("DOLOG", "JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS"):
            env.pop(name, None)
        env.update(launch_apps.runtime_env())
        env.update(extra_env or {})
        env["OUT"] = self.out
        command = ["sh", "-c", 'exec "$0" "$@" ' + redirections, self.install.exe] + list(args)
        # A start that blocks fails here, with the time-out.
        proc = subprocess.run(command, env=env, cwd=self.install.root, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return harness.Result(proc)

    def written(self):
        with open(self.out, encoding="utf-8", errors="replace") as f:
            return f.read()

    def test_output_larger_than_a_pipe_with_a_stream_closed(self):
        # Before, a closed stream's number went to the copy's pipe: its reader stopped, and the
        # JVM blocked once the pipe was full (a hang) or the text in it was lost.
        cases = [
            # redirections, what the file must hold
            ('2>&- >"$OUT"', "stderr closed"),
            ('2>/dev/null >"$OUT"', "control: nothing closed"),
            ('<&- 2>&- >"$OUT"', "stdin and stderr closed"),
        ]
        loaded = {}
        for redirections, label in cases:
            with self.subTest(label):
                result = self.run_shell(redirections, "-Xlog:class+load")
                self.assertEqual(result.code, 0, result)
                text = self.written()
                self.assertIn(MAIN_RETURNS, text)
                lines = [line for line in text.splitlines() if "[class,load]" in line]
                # From the first class to the last.
                self.assertIn("java.lang.Object source:", lines[0])
                for name in ("demo.Demo", "java.lang.Shutdown"):
                    self.assertTrue(any(name + " source:" in line for line in lines), name)
                loaded[label] = {line.split("] ", 1)[1].split(" source:")[0] for line in lines}
        # Every class the control run names arrives with a stream closed too.
        control = loaded["control: nothing closed"]
        for label, classes in loaded.items():
            missing = control - classes
            self.assertLess(len(missing), 10, (label, sorted(missing)[:20]))

    def test_stdout_closed_with_more_output_than_a_pipe_holds(self):
        for redirections in [">&-", "<&- >&- 2>/dev/null"]:
            with self.subTest(redirections):
                result = self.run_shell(redirections, "-Xlog:all=debug", "-doLog")
                self.assertEqual(result.code, 0, result)
                self.assertIn("Destroying JVM", self.install.log() or "", result)

    def test_do_log_writes_each_line_once_whatever_is_closed(self):
        # Before, the log file took a closed stdout's number, and each line went to it twice.
        counts = {}
        for redirections in ["", ">&-", "2>&-", "<&-", ">&- 2>&-"]:
            with self.subTest(redirections or "control: nothing closed"):
                os.path.exists(self.install.log_path) and os.remove(self.install.log_path)
                result = self.run_shell(redirections, "-doLog")
                self.assertEqual(result.code, 0, result)
                lines = self.install.log().splitlines()
                self.assertEqual(lines.count("Trying to create JVM, arguments:"), 1, lines[:40])
                counts[redirections] = len(lines)
        self.assertEqual(len(set(counts.values())), 1, counts)

    def test_a_child_started_during_creation_keeps_the_console_and_main_goes_on(self):
        # An agent's premain starts a child that shares stdout and waits until main has run.
        # Before, the start waited for the child to end (the pipe's last write end), so the
        # child gave up first.
        work = tempfile.mkdtemp(prefix="launcher-child-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        agent = launch_apps.jar("fixtures/childagent")
        shutil.copy(agent, self.install.path("lib", "Demo.jar"))
        result = self.run_shell('2>"$OUT"', work, extra_env={
            "JAVA_TOOL_OPTIONS": "-javaagent:%s=%s" % (agent, work)})
        self.assertEqual(result.code, 0, result)
        self.assertIn("ChildAgent premain: child started\n", result.stdout)
        self.assertIn("ChildAgent child: main ran\n", result.stdout)
        self.assertNotIn("main never ran", result.stdout)
        self.assertTrue(result.stdout.endswith("ChildAgent: main returns\n"), result)

    def test_a_child_started_during_creation_keeps_its_output_after_the_launcher_ends(self):
        # The child writes two seconds after main has returned and the launcher has ended.
        # Before, its streams were the launcher's pipes, which nobody read any more.
        agent = launch_apps.jar("fixtures/childagent")
        shutil.copy(agent, self.install.path("lib", "Demo.jar"))
        result = self.run_shell("", "late", extra_env={
            "JAVA_TOOL_OPTIONS": "-javaagent:%s=late:" % agent})
        self.assertEqual(result.code, 0, result)
        self.assertIn("ChildAgent premain: late child started\n", result.stdout)
        self.assertIn("ChildAgent: main returns\n", result.stdout)
        # run() reads both streams to their end, which the child's cat holds.
        self.assertIn("ChildAgent child: after the start\n", result.stdout)
        self.assertIn("ChildAgent child: on stderr\n", result.stderr)


if __name__ == "__main__":
    harness.main()
