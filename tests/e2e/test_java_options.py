"""The JVM's channels beside the command line, on real JVMs: JDK_JAVA_OPTIONS (from the
environment and from the environment file, $APPDIR, what is refused there), the kit's
--java-options, and on Linux the JVM's own defaults that the launcher keeps: the default
java.library.path after the installation's directories, and the signal handlers that run the
shutdown hooks and print a thread dump."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import harness
import launch_apps

JDKS = [home for home in ("/usr/lib/jvm/java-17-openjdk-amd64", "/usr/lib/jvm/temurin-25-jdk-amd64")
        if os.path.exists(os.path.join(home, "lib", "server", "libjvm.so"))]
OPTIONS = '-Dprobe.value="two  words" --add-opens java.base/java.lang=ALL-UNNAMED'


def probe_lines(result):
    """The probe's "Probe: key=value" lines as a dict."""
    lines = {}
    for line in result.stdout.splitlines():
        if line.startswith("Probe: ") and "=" in line:
            key, value = line[len("Probe: "):].split("=", 1)
            lines[key] = value
    return lines


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class JdkJavaOptionsTest(harness.InstallTestCase):
    name = "Probe"

    def setUp(self):
        super().setUp()
        if not JDKS:
            self.skipTest("no JDK 17 or 25")
        launch_apps.install_app(self.install, app="fixtures/probe")

    def run_probe(self, *args, home=None, install=None, **kw):
        env = {"USEJREHOMEDIR": home or JDKS[0]}
        env.update(kw.pop("extra_env", {}))
        # The harness removes these after adding env's: only those the test does not set.
        unset = [n for n in ("JDK_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS", "DOLOG") if n not in env]
        return (install or self.install).run(*args, extra_env=env, unset=unset, **kw)

    def set_file_options(self, value, before=""):
        """The environment file with a JDK_JAVA_OPTIONS line of value; none when value is None."""
        env_file = self.install.path("config", "Probe.env")
        if os.path.exists(env_file):
            os.remove(env_file)
        if value:
            self.install.write("config/Probe.env", "%sset JDK_JAVA_OPTIONS %s\n" % (before, value))

    def test_options_reach_the_jvm_and_not_main(self):
        # title, JDK_JAVA_OPTIONS in the environment, in the environment file, arguments,
        # expected probe.value, whether java.lang is open, main's arguments
        cases = [
            ("none: the control", None, None, [], "null", "closed", []),
            ("from the environment", OPTIONS, None, [], "two  words", "open", []),
            ("from the environment file", None, OPTIONS, [], "two  words", "open", []),
            ("the file's value replaces the environment's", "-Dprobe.value=env", OPTIONS, [],
             "two  words", "open", []),
            ("the command line wins", OPTIONS, None, ["-Dprobe.value=cmd"], "cmd", "open",
             ["-Dprobe.value=cmd"]),
        ]
        for home in JDKS:
            for title, env_value, file_value, args, value, lang, main_args in cases:
                with self.subTest(runtime=home, case=title):
                    self.set_file_options(file_value, "# JVM options\n")
                    extra = {"JDK_JAVA_OPTIONS": env_value} if env_value else {}
                    result = self.run_probe(*args, home=home, extra_env=extra)
                    self.assertEqual(result.code, 0, result)
                    probe = probe_lines(result)
                    self.assertEqual(probe["probe.value"], value, result)
                    self.assertIn("Probe: java.lang %s\n" % lang, result.stdout)
                    self.assertEqual(probe["args"], str(len(main_args)), result)
                    for i, arg in enumerate(main_args):
                        self.assertEqual(probe["arg[%d]" % i], arg)
                    self.assertNotIn("Picked up", result.stdout + result.stderr)

    def test_children_inherit_the_users_value_and_never_the_files(self):
        # title, JDK_JAVA_OPTIONS in the environment, in the environment file, what the
        # application and its own java child see (None: unset)
        cases = [
            ("the file's alone", None, "-Dprobe.value=$APPDIR", None),
            ("the user's alone", "-Dprobe.value=user", None, "-Dprobe.value=user"),
            ("the file's over the user's", "-Dprobe.value=user", "-Dprobe.value=file",
             "-Dprobe.value=user"),
        ]
        for home in JDKS:
            for title, env_value, file_value, inherited in cases:
                with self.subTest(runtime=home, case=title):
                    self.set_file_options(file_value)
                    extra = {"JDK_JAVA_OPTIONS": env_value} if env_value else {}
                    result = self.run_probe("child", home=home, extra_env=extra)
                    self.assertEqual(result.code, 0, result)
                    probe = probe_lines(result)
                    # The launch's own JVM still takes the file's value first.
                    expected = (file_value or env_value).split("=", 1)[1]
                    if expected == "$APPDIR":
                        expected = self.install.root
                    self.assertEqual(probe["probe.value"], expected, result)
                    self.assertEqual(probe["JDK_JAVA_OPTIONS"], inherited or "null", result)
                    self.assertIn("Probe: child exit 0\n", result.stdout)
                    output = result.stdout + result.stderr
                    if inherited:
                        self.assertIn("Picked up JDK_JAVA_OPTIONS: %s" % inherited, output)
                    else:
                        self.assertNotIn("Picked up JDK_JAVA_OPTIONS", output)

    def test_the_log_says_what_was_picked_up_under_its_own_topic(self):
        # -doLog topic, whether the log has the lines
        for topic, logged in [("javaOptions", True), (None, True), ("createJvm", False)]:
            with self.subTest(topic=topic):
                args = ["-doLog"] + ([topic] if topic else [])
                result = self.run_probe(*args, extra_env={"JDK_JAVA_OPTIONS": OPTIONS})
                self.assertEqual(result.code, 0, result)
                log = self.install.log()
                picked = "Picked up JDK_JAVA_OPTIONS: %s\n" % OPTIONS
                self.assertEqual(picked in log, logged, log)
                option = ("JVM option from JDK_JAVA_OPTIONS: "
                          "--add-opens=java.base/java.lang=ALL-UNNAMED\n")
                self.assertEqual(option in log, logged, log)

    def test_what_java_refuses_there_ends_the_launch(self):
        not_allowed = "Option %s is not allowed in environment variable JDK_JAVA_OPTIONS"
        unsupported = ("Option %s of the java command is not supported in environment variable"
                       " JDK_JAVA_OPTIONS")
        # JDK_JAVA_OPTIONS, message
        cases = [
            ("-Dx=1 -jar other.jar", not_allowed % "-jar"),
            ("-Dx=1 fixture.Probe",
             "Cannot specify main class in environment variable JDK_JAVA_OPTIONS (fixture.Probe)"),
            ("-m some.module", not_allowed % "-m"),
            ("--module=some.module", not_allowed % "--module=some.module"),
            ("--help", not_allowed % "--help"),
            ("-version", not_allowed % "-version"),
            ("--dry-run", not_allowed % "--dry-run"),
            ("-X", not_allowed % "-X"),
            ("-Dx='no partner", "Unmatched quote in environment variable JDK_JAVA_OPTIONS"),
            ("--add-opens", "Option --add-opens needs a value in environment variable "
                            "JDK_JAVA_OPTIONS"),
            ("--list-modules", unsupported % "--list-modules"),
            ("-splash:x.png", unsupported % "-splash:x.png"),
            ("@argfile", "Option @argfile: argument files are not supported in environment "
                         "variable JDK_JAVA_OPTIONS"),
        ]
        for value, message in cases:
            with self.subTest(value):
                result = self.run_probe(extra_env={"JDK_JAVA_OPTIONS": value})
                self.assertEqual(result.code, harness.EXIT_FATAL, result)
                self.assertIn(message + "\n", result.stdout)
                self.assertNotIn("Probe: args=", result.stdout)
        # The control: what java takes there runs (the class path is the installation's).
        result = self.run_probe(extra_env={"JDK_JAVA_OPTIONS": "-cp /nowhere -server -ea"})
        self.assertEqual(result.code, 0, result)
        self.assertIn("Probe: main returns\n", result.stdout)

    def test_appdir_names_the_installation_after_it_moved(self):
        parent = tempfile.mkdtemp(prefix="launcher-e2e-")
        self.addCleanup(shutil.rmtree, parent, ignore_errors=True)
        first = os.path.join(parent, "first place")
        shutil.copytree(self.install.root, first, symlinks=True)
        os.makedirs(os.path.join(first, "config"))
        with open(os.path.join(first, "config", "Probe.env"), "w", encoding="utf-8") as f:
            f.write('set JDK_JAVA_OPTIONS -Dapp.home="$APPDIR/share" -Dprobe.value=$APPDIR\n')
        moved = os.path.join(parent, "moved Ærø")
        for root in (first, moved):
            if root == moved:
                os.rename(first, root)
            with self.subTest(root=root):
                install = harness.Install("Probe", root=root)
                result = self.run_probe(install=install)
                self.assertEqual(result.code, 0, result)
                probe = probe_lines(result)
                self.assertEqual(probe["app.home"], os.path.join(root, "share"))
                self.assertEqual(probe["probe.value"], root)
        # The control: without JDK_JAVA_OPTIONS there is no such property.
        os.remove(os.path.join(moved, "config", "Probe.env"))
        result = self.run_probe(install=harness.Install("Probe", root=moved))
        self.assertEqual(probe_lines(result)["app.home"], "null", result)


@unittest.skipIf(harness.WINDOWS, "Linux keeps the JVM's defaults")
class LinuxJvmDefaultsTest(harness.InstallTestCase):
    name = "Probe"

    def setUp(self):
        super().setUp()
        if not JDKS:
            self.skipTest("no JDK 17 or 25")
        launch_apps.install_app(self.install, app="fixtures/probe")
        self.libs = self.install.mkdir("lib/libs_amd64")
        self.jni = tempfile.mkdtemp(prefix="launcher-jni-")
        self.addCleanup(shutil.rmtree, self.jni, ignore_errors=True)
        source = os.path.join(self.jni, "probejni.c")
        with open(source, "w", encoding="ascii") as f:
            f.write("int probe_jni_value(void) { return 42; }\n")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", os.path.join(self.jni, "libprobejni.so"),
                        source], check=True, timeout=120)

    def env(self, home, library_path):
        env = {"USEJREHOMEDIR": home}
        if library_path is not None:
            env["LD_LIBRARY_PATH"] = library_path
        return env

    def java_library_path(self, home, library_path):
        """What the java command of the runtime gives as its default java.library.path."""
        env = dict(os.environ)
        env.pop("LD_LIBRARY_PATH", None)
        env.pop("JDK_JAVA_OPTIONS", None)
        env.update(self.env(home, library_path))
        r = subprocess.run([os.path.join(home, "bin", "java"), "-cp",
                            launch_apps.jar("fixtures/probe"), "fixture.Probe"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        for line in r.stdout.decode().splitlines():
            if line.startswith("Probe: java.library.path="):
                return line.split("=", 1)[1]
        raise AssertionError(r)

    def test_library_path_is_the_installations_then_the_jvms_default(self):
        for home in JDKS:
            # LD_LIBRARY_PATH, whether the library loads
            for library_path, loads in [(self.jni, True), (None, False)]:
                with self.subTest(runtime=home, LD_LIBRARY_PATH=library_path):
                    unset = ["JDK_JAVA_OPTIONS"] + ([] if library_path else ["LD_LIBRARY_PATH"])
                    result = self.install.run("load:probejni",
                                              extra_env=self.env(home, library_path),
                                              unset=unset)
                    self.assertEqual(result.code, 0, result)
                    self.assertIn("Probe: loaded\n" if loads else "Probe: not loaded: ",
                                  result.stdout)
                    probe = probe_lines(result)
                    default = self.java_library_path(home, library_path)
                    self.assertTrue(probe["java.library.path"].endswith(":" + default), probe)
                    ours = probe["java.library.path"][:-len(":" + default)].split(":")
                    self.assertEqual([os.path.normpath(p) for p in ours],
                                     [self.libs, self.install.path("lib")])
                    # The application and its children see the user's own variable.
                    self.assertEqual(probe["LD_LIBRARY_PATH"], library_path or "null")

    def test_signals_reach_the_jvm_unless_the_user_gives_xrs(self):
        for home in JDKS:
            # arguments, whether the JVM handles SIGQUIT and SIGTERM
            for args, handled in [(["hook", "wait"], True), (["-Xrs", "hook", "wait"], False)]:
                with self.subTest(runtime=home, args=args):
                    with harness.started(self.install.exe, args,
                                         extra_env={"USEJREHOMEDIR": home}) as proc:
                        said = harness.read_until(proc, "Probe: waiting")
                        self.assertIn("Probe: waiting", said)
                        if handled:
                            proc.send_signal(signal.SIGQUIT)
                            said += harness.read_until(proc, "Full thread dump")
                            self.assertIn("Full thread dump", said)
                        proc.send_signal(signal.SIGTERM)
                        result = harness.finish(proc)
                    out = said + result.stdout
                    if handled:
                        self.assertIn("Probe: hook ran\n", out)
                        self.assertEqual(result.code, 143, result)
                    else:
                        self.assertNotIn("Probe: hook ran", out)
                        self.assertEqual(result.code, -signal.SIGTERM, result)


@unittest.skipIf(harness.WINDOWS or not harness.CONFIG["has_kit_tool"],
                 "the kit on Linux, with a real Java runtime")
class KitJavaOptionsTest(unittest.TestCase):
    def setUp(self):
        import test_kit
        if not JDKS:
            self.skipTest("no JDK 17 or 25")
        self.root = tempfile.mkdtemp(prefix="launcher-kit-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.tool = test_kit.make_kit(os.path.join(self.root, "kit"))

    def create(self, out, *args):
        return harness.run(self.tool, ["create", "--name", "Probe", "--jar",
                                       launch_apps.jar("fixtures/probe"), "--out", out] +
                           list(args), timeout=600)

    def test_java_options_go_into_the_environment_file(self):
        env_file = os.path.join(self.root, "probe.env")
        with open(env_file, "w", encoding="utf-8") as f:
            f.write("# from the team\nset PROBE_SETTING from the file")
        options = '-Dprobe.value="kit  value" -Dapp.home=$APPDIR/share'
        # title, kit arguments, expected environment file, probe.value
        cases = [
            ("--java-options alone", ["--java-options", options],
             "set JDK_JAVA_OPTIONS %s\n" % options, "kit  value"),
            ("merged with --env-file", ["--env-file", env_file, "--java-options", options],
             "# from the team\nset PROBE_SETTING from the file\nset JDK_JAVA_OPTIONS %s\n"
             % options, "kit  value"),
            ("the control: --env-file alone", ["--env-file", env_file],
             "# from the team\nset PROBE_SETTING from the file", "null"),
        ]
        for number, (title, args, text, value) in enumerate(cases):
            with self.subTest(title):
                out = os.path.join(self.root, "out%d" % number)
                result = self.create(out, *args)
                self.assertEqual(result.code, 0, result)
                with open(os.path.join(out, "config", "Probe.env"), encoding="utf-8") as f:
                    self.assertEqual(f.read(), text)
                run = harness.run(os.path.join(out, "bin", "Probe"),
                                  extra_env={"USEJREHOMEDIR": JDKS[0]},
                                  unset=["JDK_JAVA_OPTIONS"])
                self.assertEqual(run.code, 0, run)
                probe = probe_lines(run)
                self.assertEqual(probe["probe.value"], value)
                self.assertEqual(probe["args"], "0")

    def test_java_options_that_the_launcher_could_not_read_are_refused(self):
        for options, message in [
                ("-Dx='a", "--java-options has a quote without its partner: -Dx='a"),
                ("-Dx=a\nb", "--java-options must be one line"),
                ("-Dx=" + "a" * 1000, "--java-options is longer than the 999 bytes the launcher "
                                      "reads")]:
            with self.subTest(options[:10]):
                out = os.path.join(self.root, "refused")
                result = self.create(out, "--java-options", options)
                self.assertEqual(result.code, 1, result)
                self.assertIn(message, result.stdout + result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_java_options_past_what_the_launcher_reads_of_the_file_are_refused(self):
        # The launcher reads 49,998 bytes of the environment file; the line that --java-options
        # adds at its end must lie within them.
        for size, refused in [(49990, True), (49000, False)]:
            with self.subTest(size=size):
                env_file = os.path.join(self.root, "long.env")
                with open(env_file, "w", encoding="ascii") as f:
                    f.write("# padding\n" + "#" * (size - 11) + "\n")
                out = os.path.join(self.root, "long%d" % size)
                result = self.create(out, "--env-file", env_file, "--java-options",
                                     "-Dprobe.value=kit")
                if refused:
                    self.assertEqual(result.code, 1, result)
                    self.assertIn("the launcher reads only the first 49998, so that line would "
                                  "be lost", result.stderr)
                    self.assertFalse(os.path.exists(out))
                    continue
                self.assertEqual(result.code, 0, result)
                run = harness.run(os.path.join(out, "bin", "Probe"),
                                  extra_env={"USEJREHOMEDIR": JDKS[0]},
                                  unset=["JDK_JAVA_OPTIONS"])
                self.assertEqual(probe_lines(run)["probe.value"], "kit", run)


if __name__ == "__main__":
    harness.main()
