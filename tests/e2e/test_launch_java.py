"""The launcher starts an installed Java application on a real JVM: arguments, system
properties, class path and library path reach main; exit codes follow how the application
ends; non-ASCII text arrives intact; the launcher's trace reaches the application's logger."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import launch_apps
from launch_apps import demo_lines


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class LaunchJavaTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)

    def run_demo(self, *args, home=launch_apps.JDK_HOME, **kw):
        env = dict(launch_apps.runtime_env(home))
        env.update(kw.pop("extra_env", {}))
        return self.install.run(*args, extra_env=env, **kw)

    def test_arguments_properties_and_paths_on_every_runtime(self):
        self.install.mkdir("lib/libs_amd64")
        args = ["alpha", "two words", "-Ddemo.greeting=hello there", "-Xss2m", "-doLog",
                "nothing", "thread:200"]
        for home in launch_apps.runtimes():
            with self.subTest(runtime=home):
                result = self.run_demo(*args, home=home)
                self.assertEqual(result.code, 0, result)
                props, got_args = demo_lines(result)
                # Element 0, the program path, is dropped; options are passed on as well.
                self.assertEqual(got_args, args, result)
                self.assertEqual(props["demo.greeting"], "hello there")
                self.assertEqual(os.path.realpath(props["java.home"]), home)
                class_path = props["java.class.path"].split(":")
                lib = self.install.path("lib")
                for entry in (lib, os.path.join(lib, "Demo.jar"),
                              os.path.join(lib, "jarhelper.jar")):
                    self.assertIn(entry, [os.path.normpath(p) for p in class_path])
                library_path = [os.path.normpath(p) for p in props["java.library.path"].split(":")]
                self.assertIn(os.path.join(lib, "libs_amd64"), library_path)
                # DestroyJavaVM waits for the application's non-daemon thread.
                out = result.stdout
                self.assertIn("Demo: main returns\n", out)
                self.assertIn("Demo: worker done\n", out)
                self.assertLess(out.index("Demo: main returns"), out.index("Demo: worker done"))

    def test_only_the_program_path_gives_main_an_empty_array(self):
        result = self.run_demo()
        self.assertEqual(result.code, 0, result)
        self.assertIn("Demo: started with 0 argument(s)\n", result.stdout)

    def test_how_the_application_ends_sets_the_exit_code(self):
        cases = [
            # args, exit code, expected on the console
            (["exit:7"], 7, "Demo: exiting with 7\n"),
            (["exit:0"], 0, "Demo: exiting with 0\n"),
            (["throw:Boom happened"], harness.EXIT_FATAL,
             "java.lang.IllegalStateException: Boom happened\n\tat demo.Demo.main("),
        ]
        for args, code, expected in cases:
            with self.subTest(args=args):
                result = self.run_demo(*args)
                self.assertEqual(result.code, code, result)
                self.assertIn(expected, result.stdout)
                self.assertNotIn("Demo: main returns", result.stdout)

    def test_exception_from_main_is_fatal_and_the_jvm_is_not_destroyed(self):
        result = self.run_demo("throw:Nope", "-doLog", "logJLogger")
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        self.assertIn("java.lang.IllegalStateException: Nope\n", result.stdout)
        self.assertNotIn("Destroying JVM", result.stdout)

    def test_non_ascii_directory_and_argument_reach_java_intact(self):
        root = tempfile.mkdtemp(prefix="launcher-e2e-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        install = harness.Install("Demo", root=os.path.join(root, "Grüße Ærø 日本"))
        launch_apps.install_app(install)
        args = ["Ærø", "naïve café", "😀 emoji", "-Ddemo.greeting=Grüß Gott"]
        result = install.run(*args, extra_env=launch_apps.runtime_env())
        self.assertEqual(result.code, 0, result)
        props, got_args = demo_lines(result)
        self.assertEqual(got_args, args)
        self.assertEqual(props["demo.greeting"], "Grüß Gott")
        self.assertIn(os.path.join(install.root, "lib", "Demo.jar"),
                      [os.path.normpath(p) for p in props["java.class.path"].split(":")])

    def test_invalid_utf8_argument_arrives_with_replacement_characters(self):
        # An argument that is not UTF-8 at all: each bad byte becomes U+FFFD, the rest stays.
        result = harness.run(self.install.exe, [b"a\xffb\xc3(c".decode("utf-8", "surrogateescape")],
                             extra_env=launch_apps.runtime_env())
        self.assertEqual(result.code, 0, result)
        self.assertEqual(demo_lines(result)[1], ["a\ufffdb\ufffd(c"])

    def test_helper_under_its_older_package_path_is_used_too(self):
        os.remove(self.install.path("lib", "jarhelper.jar"))
        launch_apps.install_app(self.install, helper="fixtures/legacyhelper")
        result = self.run_demo("x")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(demo_lines(result)[1], ["x"])


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class PrivateRuntimeTest(unittest.TestCase):
    """An installation as the demo lays it out: a jlinked runtime in lib/java, found without
    any option, and config/Demo.env with a variable and EXTEND_COMMAND_LINE."""

    @classmethod
    def setUpClass(cls):
        cls.runtime = tempfile.mkdtemp(prefix="launcher-runtime-")
        shutil.rmtree(cls.runtime)
        subprocess.run([os.path.join(launch_apps.JDK_HOME, "bin", "jlink"), "--add-modules",
                        "java.base", "--output", cls.runtime, "--no-header-files",
                        "--no-man-pages"], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.runtime, ignore_errors=True)

    def test_env_file_and_private_runtime(self):
        install = harness.Install("Demo")
        self.addCleanup(install.cleanup)
        launch_apps.install_app(install)
        shutil.copytree(self.runtime, install.path("lib", "java"), symlinks=True)
        install.write("config/Demo.env", "set DEMO_MESSAGE from the env file\n"
                      "set EXTEND_COMMAND_LINE -Ddemo.greeting=extended;last one\n")
        result = install.run("first", unset=("USEJREHOMEDIR", "JAVA_HOME", "DEMO_MESSAGE"))
        self.assertEqual(result.code, 0, result)
        props, args = demo_lines(result)
        self.assertEqual(args, ["first", "-Ddemo.greeting=extended", "last one"])
        self.assertEqual(props["demo.greeting"], "extended")
        self.assertEqual(props["DEMO_MESSAGE"], "from the env file")
        self.assertEqual(os.path.normpath(props["java.home"]), install.path("lib", "java"))


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class JavaLoggerBridgeTest(harness.InstallTestCase):
    name = "Demo"

    def test_runner_lines_reach_s_logLogger_and_the_log(self):
        launch_apps.install_app(self.install)
        for do_log in (["-doLog", "logJLogger"], ["-doLog"]):
            with self.subTest(args=do_log):
                result = self.install.run(*do_log, extra_env=launch_apps.runtime_env())
                self.assertEqual(result.code, 0, result)
                self.assertIn("Demo s_logLogger: INFO | Destroying JVM\n", result.stdout)
                self.assertIn("INFO: Destroying JVM\n", self.install.log())

    def test_other_topic_forwards_nothing(self):
        launch_apps.install_app(self.install)
        result = self.install.run("-doLog", "createJvm", extra_env=launch_apps.runtime_env())
        self.assertEqual(result.code, 0, result)
        self.assertNotIn("s_logLogger", result.stdout)
        self.assertNotIn("Destroying JVM", result.stdout)

    def test_application_without_logger_still_ends_well(self):
        # The failed lookup must not leave an exception that looks like the application's.
        launch_apps.install_app(self.install, app="fixtures/plain")
        result = self.install.run("-doLog", "logJLogger", extra_env=launch_apps.runtime_env())
        self.assertEqual(result.code, 0, result)
        self.assertIn("Plain: main ran with 2 argument(s)\n", result.stdout)
        log = self.install.log()
        self.assertIn("INFO: Destroying JVM\nlogJLogger warning: Java function logLogger "
                      "(Ljava/lang/String;Ljava/lang/String;)V not found\n", log)


if __name__ == "__main__":
    harness.main()
