"""Windows, with the stand-in JVM library: the launch sequence reaches the runner with the
right JVM options and the right argument array (non-ASCII text converted from the ANSI code
page), and each failure on the way to main ends with its message and exit code -1."""

import os
import shutil
import tempfile
import unittest

import harness

HELPER = "com/veltronics/common/utils/jar/JarHelper"

# name, stand-in settings, expected message, whether main ran
FATAL_CASES = [
    ("no helper class", {"STANDIN_JVM_CLASSES": "demo/Demo"},
     "Cannot find class " + HELPER, False),
    ("helper without getMainClass", {"STANDIN_JVM_MISSING_METHODS": HELPER + ".getMainClass"},
     "Cannot find JarHelper.getMainClass (JarHelper out of date?)", False),
    ("jar without Main-Class", {"STANDIN_JVM_MAIN_CLASS": "-"},
     "Cannot read Main-Class from Manifest", False),
    ("Main-Class that does not exist", {"STANDIN_JVM_MAIN_CLASS": "does/not/Exist"},
     "Error loading main class: does/not/Exist\njava.lang.NoClassDefFoundError: does/not/Exist",
     False),
    ("main class without main", {"STANDIN_JVM_MISSING_METHODS": "demo/Demo.main"},
     "Cannot find main method", False),
    ("main throws", {"STANDIN_JVM_MAIN_THROWS": "Boom"},
     "java.lang.IllegalStateException: Boom", True),
]


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class StandinLaunchTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        self.home = harness.standin_home(self)
        self.options_file = os.path.join(self.home, "options.txt")

    def run_launcher(self, *args, settings=None):
        return harness.run_on_standin(self.install, self.home, self.options_file, *args,
                                      settings=settings)

    def options(self):
        return harness.standin_options(self.options_file)

    def test_runner_gets_options_and_arguments(self):
        args = ["alpha", "Ærø café", "-Ddemo.greeting=hi", "-doLog", "logJLogger"]
        result = self.run_launcher(*args)
        self.assertEqual(result.code, 0, result)
        out = result.stdout
        jar = harness.native_path(self.install.path("bin")) + "\\..\\lib\\Demo.jar"
        self.assertIn("stand-in JVM: getMainClass(%s, 1)\n" % jar, out)
        self.assertIn("stand-in JVM: demo/Demo.main with %d argument(s)\n" % len(args), out)
        for i, arg in enumerate(args):
            self.assertIn("stand-in JVM: arg[%d]=%s\n" % (i, arg), out)
        self.assertIn("stand-in JVM: s_logLogger(INFO | Destroying JVM)\n", out)
        options = self.options()
        self.assertIn("-Ddemo.greeting=hi", options)
        self.assertIn("-Xrs", options)  # no splash
        self.assertTrue(any(o.startswith("-Djava.class.path=") for o in options), options)

    def test_the_installations_library_path_comes_after_a_users_own(self):
        # The JVM takes the last of two equal -D options: on Windows the installation's list
        # wins, as the user guide says.
        for settings, args in [({}, ["-Djava.library.path=C:\\mine"]),
                               ({"JDK_JAVA_OPTIONS": "-Djava.library.path=C:\\mine"}, [])]:
            with self.subTest(settings=settings, args=args):
                result = self.run_launcher(*args, settings=settings)
                self.assertEqual(result.code, 0, result)
                paths = [o for o in self.options() if o.startswith("-Djava.library.path=")]
                self.assertEqual(len(paths), 2, paths)
                self.assertEqual(paths[0], "-Djava.library.path=C:\\mine")
                self.assertNotIn("mine", paths[1])

    def test_jdk_java_options_come_before_the_command_lines_jvm_options(self):
        parent = tempfile.mkdtemp(prefix="launcher-e2e-")
        self.addCleanup(shutil.rmtree, parent, ignore_errors=True)
        install = harness.Install("Demo", root=os.path.join(parent, "Приложение Ærø"))
        value = ('-Dprobe.value="two  words" -Dapp.home=$APPDIR\\share '
                 '--add-opens java.base/java.lang=ALL-UNNAMED')
        ours = ["-Dprobe.value=two  words",
                "-Dapp.home=%s\\share" % harness.native_path(install.root),
                "--add-opens=java.base/java.lang=ALL-UNNAMED"]
        # title, environment, environment file, expected options from JDK_JAVA_OPTIONS
        cases = [("the environment", {"JDK_JAVA_OPTIONS": value}, None, ours),
                 ("the environment file", {}, "set JDK_JAVA_OPTIONS %s\r\n" % value, ours),
                 ("neither: the control", {}, None, [])]
        for title, settings, env_file, expected in cases:
            with self.subTest(title):
                path = install.path("config", "Demo.env")
                if os.path.exists(path):
                    os.remove(path)
                if env_file:
                    install.write("config/Demo.env", env_file)
                result = harness.run_on_standin(install, self.home, self.options_file,
                                                "-Dprobe.value=cmd", settings=settings)
                self.assertEqual(result.code, 0, result)
                options = self.options()
                command_line = options.index("-Dprobe.value=cmd")
                self.assertEqual([o for o in options if o in ours], expected, options)
                for option in expected:
                    self.assertLess(options.index(option), command_line, options)
                # Windows keeps the launcher's own choices.
                self.assertIn("-Xrs", options)
                self.assertTrue(any(o.startswith("-Djava.library.path=") for o in options),
                                options)
                self.assertIn("stand-in JVM: demo/Demo.main with 1 argument(s)\n", result.stdout)

    def test_fatal_errors_on_the_way_to_main(self):
        for name, settings, message, main_ran in FATAL_CASES:
            with self.subTest(name):
                result = self.run_launcher("-doLog", "logJLogger", settings=settings)
                self.assertEqual(result.code, harness.EXIT_FATAL, result)
                self.assertIn(message + "\n", result.stdout)
                self.assertEqual("demo/Demo.main with" in result.stdout, main_ran, result)
                self.assertNotIn("Destroying JVM", result.stdout)


if __name__ == "__main__":
    harness.main()
