"""The user's own JVM options: <Name>.vmoptions in $XDG_CONFIG_HOME/<Name> (~/.config/<Name>),
one option a line, read after the installation's JDK_JAVA_OPTIONS so that the user's win,
refused as JDK_JAVA_OPTIONS refuses, and never touched by the kit."""

import os
import shutil
import tempfile
import unittest

import harness
import launch_apps
from test_java_options import JDKS, probe_lines

MiB = 1 << 20


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class UserVmOptionsTest(harness.InstallTestCase):
    name = "Probe"

    def setUp(self):
        super().setUp()
        if not JDKS:
            self.skipTest("no JDK 17 or 25")
        launch_apps.install_app(self.install, app="fixtures/probe")
        self.config = tempfile.mkdtemp(prefix="launcher-config-")
        self.addCleanup(shutil.rmtree, self.config, ignore_errors=True)
        self.file = os.path.join(self.config, "Probe", "Probe.vmoptions")
        os.makedirs(os.path.dirname(self.file))

    def run_probe(self, *args, vmoptions=None, install_options=None):
        if vmoptions is not None:
            with open(self.file, "w", encoding="utf-8") as f:
                f.write(vmoptions)
        if install_options is not None:
            self.install.write("config/Probe.env", "set JDK_JAVA_OPTIONS %s\n" % install_options)
        if os.path.exists(self.install.log_path):
            os.remove(self.install.log_path)
        return self.install.run(*args, extra_env={
            "USEJREHOMEDIR": JDKS[0], "XDG_CONFIG_HOME": self.config, "HOME": self.config,
            "NOERRORBOX": "true"}, unset=["JDK_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS", "DOLOG"])

    def test_the_users_options_win_over_the_installations(self):
        vmoptions = ("# the user's own\n\n   \n-Xmx123m\n  -Dprobe.value=user $HOME  \r\n"
                     "--add-opens java.base/java.lang=ALL-UNNAMED\n#-Dapp.home=commented\n"
                     "-Dapp.home=$APPDIR/share")
        result = self.run_probe("-doLog", vmoptions=vmoptions,
                                install_options="-Xmx64m -Dprobe.value=install -Dapp.home=inst")
        self.assertEqual(result.code, 0, result)
        probe = probe_lines(result)
        # One option a line: the blank inside the value stays.
        self.assertEqual(probe["probe.value"], "user " + self.config)
        self.assertEqual(probe["app.home"], os.path.join(self.install.root, "share"))
        self.assertIn("Probe: java.lang open", result.stdout)
        max_memory = int(probe["maxMemory"])
        # About 123 MiB: the JVM rounds the heap up to its alignment (124 MiB with G1).
        self.assertGreater(max_memory, 110 * MiB, result)
        self.assertLessEqual(max_memory, 128 * MiB, result)
        self.assertIn("User's JVM options file: " + self.file, self.install.log())
        # The control: without the file, the installation's options hold.
        os.remove(self.file)
        result = self.run_probe("-doLog")
        probe = probe_lines(result)
        self.assertEqual(probe["probe.value"], "install")
        self.assertLessEqual(int(probe["maxMemory"]), 66 * MiB)
        self.assertIn("User's JVM options file (there is none): " + self.file,
                      self.install.log())

    def test_the_command_line_still_wins(self):
        result = self.run_probe("-Dprobe.value=typed", vmoptions="-Dprobe.value=file\n")
        self.assertEqual(probe_lines(result)["probe.value"], "typed")

    def test_what_java_refuses_ends_the_launch(self):
        where = "the file " + self.file
        cases = [
            ("fixture.Probe", "Cannot specify main class in %s (fixture.Probe)" % where),
            ("-jar app.jar", "Option -jar is not allowed in %s" % where),
            ("--version", "Option --version is not allowed in %s" % where),
            ("@options.txt", "Option @options.txt: argument files are not supported in %s"
             % where),
            ("--add-opens", "Option --add-opens needs a value in %s" % where),
            ("-splash:x.png", "Option -splash:x.png of the java command is not supported in %s"
             % where),
        ]
        for line, message in cases:
            with self.subTest(line):
                result = self.run_probe(vmoptions="# fine\n-Dok=1\n%s\n" % line)
                self.assertEqual(result.code, harness.EXIT_FATAL, result)
                self.assertIn(message + "\n", result.stdout)
                self.assertNotIn("Probe: args", result.stdout)


@unittest.skipIf(harness.WINDOWS or not harness.CONFIG["has_kit_tool"],
                 "the kit on Linux, with a real Java runtime")
class KitLeavesUserVmOptionsTest(unittest.TestCase):
    def test_the_file_survives_create_force(self):
        import test_kit
        if not JDKS:
            self.skipTest("no JDK 17 or 25")
        root = tempfile.mkdtemp(prefix="launcher-kit-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        tool = test_kit.make_kit(os.path.join(root, "kit"))
        config = os.path.join(root, "config")
        env = {"XDG_CONFIG_HOME": config, "HOME": root, "APPDATA": config}
        out = os.path.join(root, "out")
        user_file = os.path.join(config, "Probe", "Probe.vmoptions")
        text = "# mine\n-Dprobe.value=kept\n"
        for number in range(2):
            result = harness.run(tool, ["create", "--name", "Probe", "--jar",
                                        launch_apps.jar("fixtures/probe"), "--out", out] +
                                 (["--force"] if number else []), extra_env=env, timeout=600)
            self.assertEqual(result.code, 0, result)
            if number == 0:
                os.makedirs(os.path.dirname(user_file))
                with open(user_file, "w", encoding="utf-8") as f:
                    f.write(text)
        with open(user_file, encoding="utf-8") as f:
            self.assertEqual(f.read(), text)
        run = harness.run(os.path.join(out, "bin", "Probe"),
                          extra_env=dict(env, USEJREHOMEDIR=JDKS[0]),
                          unset=["JDK_JAVA_OPTIONS"])
        self.assertEqual(probe_lines(run)["probe.value"], "kept", run)


if __name__ == "__main__":
    harness.main()
