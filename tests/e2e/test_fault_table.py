"""One table of faults, end to end: each row lays out an installation that goes wrong in one
way (or survives a hostile input) and runs the real launcher; Linux with the real JVM, Windows
with the stand-in JVM wherever the row applies. Each row ends with its exit code and a clear
first console line, nothing hangs, and the log names the path or the reason. The rows' first
console lines are kept among the build's artefacts."""

import os
import shutil
import subprocess
import unittest

import harness
import launch_apps
from harness import EXIT_FATAL, JVM_LIBRARY, WINDOWS

SANITIZED = harness.CONFIG.get("sanitized") == "ON"
ARTEFACTS = os.path.join(harness.CONFIG["build_dir"], "artefacts")
READ_MAIN = "Cannot read Main-Class from Manifest"
NO_LIBRARY = "Cannot load %s (path set?)" % JVM_LIBRARY
STARTED = "stand-in JVM: demo/Demo.main with" if WINDOWS else "Demo: main returns"
LINUX, BOTH = "linux", "both"


def jar_bytes(name):
    with open(launch_apps.jar(name), "rb") as f:
        return f.read()


def app(jar=None):
    """Lays out the application (Linux: the jar given, the demo by default; Windows: the
    stand-in needs no jar)."""
    def setup(t):
        if not WINDOWS:
            launch_apps.install_app(t.install, app=jar or "Demo")
        return {}
    return setup


def jar_file(data):
    def setup(t):
        if data is not None:
            t.install.write("lib/Demo.jar", data, "wb")
        t.install.write("lib/jarhelper.jar", jar_bytes("jarhelper"), "wb")
        return {}
    return setup


def args(*values, then=app()):
    def setup(t):
        settings = then(t)
        settings["args"] = list(values)
        return settings
    return setup


def limited(kib, *values):
    def setup(t):
        settings = app()(t)
        settings.update(limit=kib, args=list(values))
        return settings
    return setup


def library(kind):
    """A runtime home whose JVM library is text, zero bytes, or built for another machine."""
    def setup(t):
        app()(t)
        home = t.install.mkdir("jre")
        rel = ["bin", "server", "jvm.dll"] if WINDOWS else ["lib", "server", "libjvm.so"]
        path = os.path.join(home, *rel)
        os.makedirs(os.path.dirname(path))
        if kind == "text":
            data = b"not a library\n"
        elif kind == "empty":
            data = b""
        else:
            source = harness.STANDIN_DLL if WINDOWS else os.path.join(
                launch_apps.JDK_HOME, "lib", "server", "libjvm.so")
            with open(source, "rb") as f:
                data = bytearray(f.read())
            if WINDOWS:  # IMAGE_FILE_HEADER.Machine: i386
                pe = int.from_bytes(data[0x3C:0x40], "little")
                data[pe + 4:pe + 6] = (0x14C).to_bytes(2, "little")
            else:  # e_machine: AArch64
                data[18:20] = (183).to_bytes(2, "little")
        with open(path, "wb") as f:
            f.write(data)
        return {"env": {"USEJREHOMEDIR": harness.native_path(home)}}
    return setup


def no_runtime(t):
    app()(t)
    return {"env": {} if WINDOWS else {"PATH": "/usr/bin:/bin"},
            "unset": ["USEJREHOMEDIR", "JAVA_HOME"]}


def moved_root(dirname):
    """The installation under a directory whose name has spaces or non-ASCII letters."""
    def setup(t):
        root = os.path.join(t.install.root, dirname)
        os.makedirs(root)
        t.install = harness.Install(t.install.name, root=root)
        return app()(t)
    return setup


def c_locale(t):
    settings = moved_root("Ünïcødé")(t)
    settings.update(env={"LANG": "C"}, unset=["LC_ALL", "LC_CTYPE"])
    return settings


def env_file(data):
    def setup(t):
        t.install.write("config/Demo.env", data, "wb")
        return app()(t)
    return setup


def extend_command_line(t):
    settings = app()(t)
    settings["env"] = {"EXTEND_COMMAND_LINE": ";".join(["x" * 99] * 1000)}
    return settings


def link_loop(t):
    settings = app()(t)
    os.symlink(t.install.path("lib"), t.install.path("lib", "a_jar"))
    return settings


def read_only_bin(t):
    settings = app()(t)
    state = t.install.mkdir("state")
    settings["env"] = {"XDG_STATE_HOME": state, "LOCALAPPDATA": harness.native_path(state)}
    settings["args"] = ["-doLog"]
    if WINDOWS:
        # Wine runs as root here: a directory in the log file's place refuses the file.
        os.mkdir(t.install.log_path)
    else:
        # root writes anywhere: the launcher runs as nobody, for whom bin/ is read-only.
        for top, dirs, files in os.walk(t.install.root):
            os.chmod(top, 0o755)
        os.chmod(state, 0o777)
        os.chmod(t.install.bin, 0o555)
        settings["user"] = 65534
    settings["state"] = state
    return settings


def standin_exit(t):
    return {"env": {"STANDIN_JVM_EXIT_IN_CREATE": "Could not reserve enough space for heap"}}


# name, targets, setup, exit code, expected first console line (None: not checked), texts on
# the console (stdout and stderr), texts in the log file
ROWS = [
    ("jar missing", LINUX, jar_file(None), EXIT_FATAL, "Application jar: ",
     [READ_MAIN + "\n" + "The application jar does not exist: "], ["Application jar: "]),
    ("jar empty", LINUX, jar_file(b""), EXIT_FATAL, "Application jar: ",
     [READ_MAIN + "\n" + "The application jar is empty: "], ["Application jar: "]),
    ("jar of random bytes", LINUX, jar_file(os.urandom(3000)), EXIT_FATAL, "Application jar: ",
     [READ_MAIN + "\n" + "The application jar cannot be read as a jar ("], ["Application jar: "]),
    ("no Main-Class", LINUX, app("fixtures/nomainclass"), EXIT_FATAL, "Application jar: ",
     [READ_MAIN + "\n" + "The manifest of the application jar names no Main-Class: "], []),
    ("Main-Class missing", LINUX, app("fixtures/missingclass"), EXIT_FATAL,
     "Error loading main class: does/not/Exist", ["java.lang.NoClassDefFoundError"], []),
    ("no main", LINUX, app("fixtures/nomain"), EXIT_FATAL, "Cannot find main method", [], []),
    ("main not static", LINUX, app("fixtures/instancemain"), EXIT_FATAL,
     "Cannot find main method", [], []),
    ("main throws", LINUX, args("throw:Boom"), EXIT_FATAL, None,
     ["java.lang.IllegalStateException: Boom"], []),
    ("System.exit(3)", LINUX, args("exit:3"), 3, None, ["Demo: exiting with 3"], []),
    ("non-daemon thread", LINUX, args("thread:300"), 0, None, ["Demo: worker done"], []),
    ("no runtime", BOTH, no_runtime, EXIT_FATAL, NO_LIBRARY, [], []),
    ("JVM library of text", BOTH, library("text"), EXIT_FATAL, None, [NO_LIBRARY], []),
    ("JVM library of zero bytes", BOTH, library("empty"), EXIT_FATAL, None, [NO_LIBRARY], []),
    ("JVM library for another machine", BOTH, library("machine"), EXIT_FATAL, None,
     [NO_LIBRARY], []),
    ("non-ASCII path under LANG=C", LINUX, c_locale, 0, None, [STARTED], []),
    ("-Xms2g -Xmx1g", LINUX, args("-Xms2g", "-Xmx1g"), EXIT_FATAL, None,
     ["Cannot start JVM:\nError occurred during initialization of VM\nInitial heap size set to "
      "a larger value than the maximum heap size"],
     ["Initial heap size set to a larger value than the maximum heap size", "JVM arguments:"]),
    ("--add-modules=no.such.module", LINUX, args("--add-modules=no.such.module"), EXIT_FATAL,
     None, ["Cannot start JVM:\n", "Module no.such.module not found"],
     ["Module no.such.module not found"]),
    ("-Xss1k", LINUX, args("-Xss1k"), EXIT_FATAL, None,
     ["The Java thread stack size specified is too small"],
     ["The Java thread stack size specified is too small"]),
    ("ulimit -v too small for any VM", LINUX, limited(400000), EXIT_FATAL, None,
     ["Cannot start JVM:\nError occurred during initialization of VM\n"],
     ["Cannot start JVM:\nError occurred during initialization of VM\n"]),
    ("JVM exits during creation", "windows", standin_exit, EXIT_FATAL, None,
     ["Cannot start JVM:\nError occurred during initialization of VM\nCould not reserve enough "
      "space for heap"], ["Could not reserve enough space for heap"]),
    ("JVM aborts after creation", LINUX,
     args("-doLog", "createJvm", "-XX:+UnlockDiagnosticVMOptions",
          "-XX:AbortVMOnException=java.lang.IllegalStateException", "throw:Boom"),
     -6, None, ["\nJVM aborted\n", "A fatal error has been detected"], ["\nJVM aborted\n"]),
    ("-Xmx1q", LINUX, args("-Xmx1q"), EXIT_FATAL, None,
     ["Cannot start JVM. Error -6: JNI_EINVAL (invalid arguments)"],
     ["JVM output: Invalid maximum heap size: -Xmx1q"]),
    ("-useMaxMemJvm under ulimit -v 4000000", LINUX, limited(4000000, "-useMaxMemJvm"), 0, None,
     [STARTED], []),
    ("read-only bin/ with -doLog", BOTH, read_only_bin, 0, "Log file: ", [STARTED], []),
    ("path with spaces", BOTH, moved_root("with some spaces"), 0, None, [STARTED], []),
    ("non-ASCII path", LINUX, moved_root("Ærø café"), 0, None, [STARTED], []),
    ("env file of 200 KB", BOTH, env_file(b"set DEMO_MESSAGE " + b"y" * 200000 + b"\n"), 0, None,
     [STARTED], []),
    ("env file of NUL bytes and garbage", BOTH,
     env_file(b"set A \x00\x01\xff\xfe\n\x00\x00add PATH \x80\x81\n" + os.urandom(4000)), 0, None,
     [STARTED], []),
    ("env file with a 5,000-byte field", BOTH, env_file(b"set " + b"N" * 5000 + b" v\n"), 0,
     None, [STARTED], []),
    ("EXTEND_COMMAND_LINE of 100,000 characters", BOTH, extend_command_line, 0, None, [STARTED],
     []),
    ("2,000 arguments", BOTH, args(*["arg%d" % i for i in range(2000)]), 0, None, [STARTED], []),
    ("link loop lib/a_jar -> lib", LINUX, link_loop, 0, None, [STARTED], []),
]


class FaultTableTest(unittest.TestCase):
    def runtime(self):
        if WINDOWS:
            return harness.native_path(harness.standin_home(self))
        return launch_apps.JDK_HOME

    def run_row(self, setup):
        self.install = harness.Install("Demo")
        self.addCleanup(shutil.rmtree, self.install.root, ignore_errors=True)
        settings = setup(self)
        env = dict(os.environ)
        env.update({"USEJREHOMEDIR": self.runtime(),
                    "XDG_STATE_HOME": self.install.path("no-state")})
        for name in ("DOLOG", "USEMAXMEMJVM", "JAVA_TOOL_OPTIONS", "EXTEND_COMMAND_LINE"):
            env.pop(name, None)
        env.update(settings.get("env", {}))
        for name in settings.get("unset", []):
            env.pop(name, None)
        if WINDOWS and "PATH" in settings.get("env", {}):
            env["WINEPATH"] = env["PATH"]
        command = harness.command(self.install.exe, settings.get("args", []))
        if settings.get("limit"):
            command = ["sh", "-c", 'ulimit -v %d && exec "$0" "$@"' % settings["limit"]] + command
        proc = subprocess.run(command, env=env, cwd=self.install.root, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                              user=settings.get("user"))
        return harness.Result(proc), settings

    @unittest.skipIf(WINDOWS, "needs the real Java runtimes")
    def test_jvm_refusals_on_every_runtime(self):
        refusals = [row for row in ROWS if row[0] in
                    ("-Xms2g -Xmx1g", "--add-modules=no.such.module", "-Xss1k")]
        for home in launch_apps.runtimes():
            for name, _, setup, code, _, console, log in refusals:
                with self.subTest(name, home=home):
                    def with_home(t, setup=setup, home=home):
                        settings = setup(t)
                        settings.setdefault("env", {})["USEJREHOMEDIR"] = home
                        return settings
                    result, _ = self.run_row(with_home)
                    self.assertEqual(result.code, code, result)
                    self.assertNotIn(STARTED, result.stdout, result)
                    for text in console[-1:] + log:
                        self.assertIn(text, result.stdout + result.stderr, result)
                        self.assertIn(text, self.install.log(), result)

    def test_with_logging_on_the_reason_is_the_logs_last_line(self):
        cases = [("no runtime", no_runtime, NO_LIBRARY + "\n")]
        if WINDOWS:
            cases.append(("JVM exits during creation", standin_exit,
                          "Cannot start JVM:\nError occurred during initialization of VM\n"
                          "Could not reserve enough space for heap\n"))
        else:
            cases += [
                ("jar missing", jar_file(None),
                 READ_MAIN + "\nThe application jar does not exist: %s\n"),
                ("-Xms2g -Xmx1g", args("-Xms2g", "-Xmx1g"),
                 "JVM arguments:\n-Xms2g\n-Xmx1g\n-Djava.class.path=*\nCannot start JVM:\n"
                 "Error occurred during initialization of VM\nInitial heap size set to a larger "
                 "value than the maximum heap size\n")]
        for name, setup, ending in cases:
            with self.subTest(name):
                def logging(t, setup=setup):
                    settings = setup(t)
                    settings["args"] = ["-doLog"] + settings.get("args", [])
                    return settings
                result, _ = self.run_row(logging)
                self.assertEqual(result.code, EXIT_FATAL, result)
                log = self.install.log()
                if "%s" in ending:
                    ending = ending % os.path.join(self.install.bin, "..", "lib", "Demo.jar")
                if "*" in ending:
                    head, tail = ending.split("*")
                    self.assertIn(head, log)
                    self.assertTrue(log.endswith(tail), log)
                else:
                    self.assertTrue(log.endswith(ending), log)
                # Printed once on the console, after the trace.
                self.assertTrue(result.stdout.endswith(ending.split("*")[-1]), result)

    def test_fault_table(self):
        lines = []
        for name, targets, setup, code, first, console, log in ROWS:
            if targets not in (BOTH, harness.TARGET):
                continue
            if SANITIZED and "ulimit" in name:
                continue  # the sanitizer's shadow memory does not fit under ulimit -v
            with self.subTest(name):
                result, settings = self.run_row(setup)
                out = [line for line in result.stdout.splitlines() if line]
                lines.append("%-45s exit %3s  %s" % (name, result.code, out[0] if out else ""))
                self.assertEqual(result.code, code, result)
                if first is not None:
                    self.assertTrue(out and out[0].startswith(first), result)
                for text in console:
                    self.assertIn(text, result.stdout + result.stderr, result)
                if code == EXIT_FATAL and name not in ("main throws",):
                    self.assertNotIn(STARTED, result.stdout, result)
                if log:
                    text = self.install.log() or ""
                    for expected in log:
                        self.assertIn(expected, text, result)
                if "state" in settings:
                    moved = out[0][len("Log file: "):].split(" (cannot write ")[0]
                    if not WINDOWS:  # Wine sets LOCALAPPDATA itself
                        self.assertEqual(moved, os.path.join(settings["state"], "Demo",
                                                             "Demo.log.txt"))
                    moved = harness.host_path(moved)
                    self.addCleanup(os.remove, moved)
                    with open(moved, "rb") as f:
                        self.assertIn(b"Destroying JVM", f.read())
                    self.assertFalse(os.path.isfile(self.install.log_path))
        os.makedirs(ARTEFACTS, exist_ok=True)
        with open(os.path.join(ARTEFACTS, "fault_table.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    harness.main()
