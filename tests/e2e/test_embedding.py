"""A host embeds the launcher core through the embedding library and runs the application in
stages: the sample host (examples/embed_host) on a real JVM with -Xcheck:jni, the application
object's failures, records without a VM or a main class, and the library under Wine with the
stand-in JVM."""

import os
import shutil
import unittest

import harness
import launch_apps

EMBED_DIR = os.path.join(harness.CONFIG["build_dir"], "embed")
LIBRARY = "launcher_embed.dll" if harness.WINDOWS else "liblauncher_embed.so"
HOST = os.path.join(EMBED_DIR, "embed_host" + harness.EXE)
COMMANDS = ["open|report.txt", "print|pages 1-3|copies=2", "close"]
CREATE_NOT_FOUND = ("SEVERE: invokeJvmCreateApplication: Java function createApplication "
                    "([Ljava/lang/String;)[Ljava/lang/Object; not found")
JNI_CHECK_COMPLAINTS = ("WARNING in native method", "FATAL ERROR in native method")


def prefixed(result, prefix):
    """The rest of each stdout line that begins with prefix."""
    return [line[len(prefix):] for line in result.stdout.splitlines() if line.startswith(prefix)]


class EmbedInstall(harness.InstallTestCase):
    """The sample host as bin/Demo with the library beside it."""

    name = "Demo"
    program = HOST

    def setUp(self):
        super().setUp()
        shutil.copy(os.path.join(EMBED_DIR, LIBRARY), self.install.bin)

    def assert_host_survived(self, result):
        self.assertEqual(result.code, 0, result)
        self.assertIn("host: both stages released\n", result.stdout)
        self.assertIn("host: the VM is still alive\nhost: done\n", result.stdout)
        for complaint in JNI_CHECK_COMPLAINTS:
            self.assertNotIn(complaint, result.stdout + result.stderr)


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class SampleHostTest(EmbedInstall):
    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)

    def run_host(self, *args, **env):
        environment = launch_apps.runtime_env()
        environment.update(env)
        return self.install.run("-Xcheck:jni", *args, extra_env=environment)

    def test_full_sequence(self):
        result = self.run_host("alpha", "two words", DOLOG="logJLogger")
        self.assert_host_survived(result)
        self.assertIn("host: application object created\n", result.stdout)
        # main gets the command line without element 0, createApplication with it.
        self.assertEqual(launch_apps.demo_lines(result)[1], ["-Xcheck:jni", "alpha", "two words"])
        self.assertEqual(prefixed(result, "Demo createApplication: arg["),
                         ["0]=" + harness.native_path(self.install.exe), "1]=-Xcheck:jni",
                          "2]=alpha", "3]=two words"])
        self.assertEqual(prefixed(result, "Demo processCmdLine: "), COMMANDS)
        # s_logLogger until the object exists, its logLogger from then on.
        static = prefixed(result, "Demo s_logLogger: ")
        instance = prefixed(result, "Demo logLogger: ")
        self.assertIn("FINER | Mainthread: Notifying waiter of jvm and mainClass created", static)
        self.assertIn("FINER | Mainthread: Notifying waiter of main-method finished", static)
        self.assertIn("FINEST | invokeJvmCreateApplication: storing application parameters",
                      static)
        self.assertEqual(instance[0], "FINER | invokeJvmCreateApplication: Notifying waiter of "
                         "application created")
        self.assertEqual(instance.count("FINEST | Entering invokeJvmProcessCmdLine"), 3)
        self.assertEqual(instance[-1], "FINEST | Leaving invokeJvmCreateApplication")
        self.assertFalse([line for line in static if "invokeJvmProcessCmdLine" in line])
        out = result.stdout
        self.assertLess(out.index("Demo: main returns"), out.index("host: main has returned"))
        self.assertLess(out.index("host: main has returned"),
                        out.index("Demo createApplication: "))
        # Stage 2 has cleared the record when stage 1 ends: its last lines stay in the log.
        log = self.install.log()
        self.assertIn("FINE: invokeJvmProcessCmdLine: Command line is:\nprint\npages 1-3\n"
                      "copies=2\n", log)
        self.assertIn("logJLogger warning: Missing JVM parameters for message:\n"
                      "FINEST: Leaving Mainthread\n", log)

    def test_a_private_runtime_in_lib_java_is_found_as_the_launcher_finds_it(self):
        # No USEJREHOMEDIR, and no runtime on PATH: only the environment step finds lib/java.
        os.symlink(launch_apps.JDK_HOME, self.install.path("lib", "java"))
        result = self.install.run("-Xcheck:jni", "alpha", extra_env={"PATH": "/usr/bin:/bin"},
                                  unset=("USEJREHOMEDIR", "JAVA_HOME"))
        self.assert_host_survived(result)
        props, args = launch_apps.demo_lines(result)
        self.assertEqual(args, ["-Xcheck:jni", "alpha"])
        self.assertEqual(os.path.realpath(props["java.home"]),
                         os.path.realpath(launch_apps.JDK_HOME))

    def test_without_the_bridge_nothing_reaches_the_loggers(self):
        result = self.run_host()
        self.assert_host_survived(result)
        self.assertEqual(prefixed(result, "Demo processCmdLine: "), COMMANDS)
        self.assertNotIn("logLogger: ", result.stdout)
        self.assertNotIn("invokeJvm", self.install.log() or "")

    def test_failures_are_logged_and_the_host_keeps_running(self):
        cases = [
            # app args, application jar, created, expected log lines, commands received
            ([], "fixtures/plain", False,
             [CREATE_NOT_FOUND, "SEVERE: invokeJvmProcessCmdLine: Cannot find Demo"], []),
            (["app:null"], "Demo", False,
             ["SEVERE: invokeJvmCreateApplication: createApplication returned null"], []),
            (["app:short"], "Demo", False,
             ["SEVERE: invokeJvmCreateApplication: createApplication returned 1 element(s), "
              "not a class and an application object"], []),
            (["app:throw"], "Demo", False,
             ["SEVERE: invokeJvmCreateApplication: createApplication threw "
              "java.lang.IllegalStateException: no application object"], []),
            (["app:failOn=print"], "Demo", True,
             ["SEVERE: invokeJvmProcessCmdLine: processCmdLine threw "
              "java.lang.IllegalArgumentException: cannot print"], COMMANDS),
        ]
        for args, app, created, expected, received in cases:
            with self.subTest(args=args, app=app):
                launch_apps.install_app(self.install, app=app)
                result = self.run_host(*args, DOLOG="logJLogger")
                self.assert_host_survived(result)
                self.assertIn("host: application object created\n" if created else
                              "host: no application object\n", result.stdout)
                log = self.install.log()
                for line in expected:
                    self.assertIn(line + "\n", log)
                self.assertEqual(prefixed(result, "Demo processCmdLine: "), received)
                if not created:
                    # The record lost its main class with the failed stage.
                    self.assertEqual(log.count("SEVERE: invokeJvmProcessCmdLine: Cannot find Demo"),
                                     3)


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class StandinHostTest(EmbedInstall):
    """The DLL in a Windows host, against the stand-in JVM: every stage runs, the stand-in's
    application object prints what it receives."""

    def setUp(self):
        super().setUp()
        home = harness.standin_home(self)
        self.env = {"USEJREHOMEDIR": harness.native_path(home), "DOLOG": "logJLogger"}

    def run_host(self, *args, **settings):
        self.env.update(settings)
        return self.install.run(*args, extra_env=self.env)

    def test_full_sequence(self):
        result = self.run_host("alpha", "Ærø")
        self.assert_host_survived(result)
        self.assertIn("stand-in JVM: arg[0]=alpha\nstand-in JVM: arg[1]=Ærø\n", result.stdout)
        self.assertEqual(prefixed(result, "stand-in JVM: createApplication("),
                         [harness.native_path(self.install.exe) + "|alpha|Ærø)"])
        self.assertEqual(prefixed(result, "stand-in JVM: processCmdLine("),
                         [line + ")" for line in COMMANDS])
        static = prefixed(result, "stand-in JVM: s_logLogger(")
        instance = prefixed(result, "stand-in JVM: logLogger(")
        self.assertIn("FINER | Mainthread: Notifying waiter of jvm and mainClass created)", static)
        self.assertEqual(instance[0], "FINER | invokeJvmCreateApplication: Notifying waiter of "
                         "application created)")
        self.assertEqual(instance[-1], "FINEST | Leaving invokeJvmCreateApplication)")
        self.assertFalse([line for line in static if "invokeJvmProcessCmdLine" in line])

    def test_a_private_runtime_in_lib_java_is_found_as_the_launcher_finds_it(self):
        shutil.copytree(harness.standin_home(self), self.install.path("lib", "java"))
        del self.env["USEJREHOMEDIR"]
        result = self.install.run("alpha", extra_env=self.env, unset=("USEJREHOMEDIR",))
        self.assert_host_survived(result)
        self.assertIn("stand-in JVM: arg[0]=alpha\n", result.stdout)

    def test_failures_are_logged_and_the_host_keeps_running(self):
        cases = [
            # stand-in settings, created, expected log line, commands received
            ({"STANDIN_JVM_MISSING_METHODS": "demo/Demo.createApplication"}, False,
             CREATE_NOT_FOUND, []),
            ({"STANDIN_JVM_CREATE_APPLICATION": "null"}, False,
             "SEVERE: invokeJvmCreateApplication: createApplication returned null", []),
            ({"STANDIN_JVM_CREATE_APPLICATION": "short"}, False,
             "SEVERE: invokeJvmCreateApplication: createApplication returned 1 element(s), "
             "not a class and an application object", []),
            ({"STANDIN_JVM_MISSING_METHODS": "demo/Demo.processCmdLine"}, True,
             "SEVERE: invokeJvmProcessCmdLine: Java function processCmdLine "
             "([Ljava/lang/String;)V not found", []),
        ]
        for settings, created, expected, received in cases:
            with self.subTest(settings=settings):
                cleared = {"STANDIN_JVM_MISSING_METHODS": "", "STANDIN_JVM_CREATE_APPLICATION": ""}
                cleared.update(settings)
                result = self.run_host("alpha", **cleared)
                self.assert_host_survived(result)
                self.assertIn("host: application object created\n" if created else
                              "host: no application object\n", result.stdout)
                self.assertIn(expected + "\n", self.install.log())
                self.assertEqual(prefixed(result, "stand-in JVM: processCmdLine("), received)


class RecordsTest(harness.InstallTestCase):
    """Records that no sample host builds, through the core's entry points."""

    program = harness.tool("embed_records")

    def run_case(self, case, *args, **env):
        environment = self.vm_env()
        environment.update(env)
        return self.install.run(case, *args, extra_env=environment)

    def vm_env(self):
        if not harness.WINDOWS:
            return launch_apps.runtime_env()
        return {"USEJREHOMEDIR": harness.native_path(harness.standin_home(self))}

    def test_missing_parameters(self):
        vm_failures = "logJLogger warning: Missing JVM parameters for message:\n"
        cases = [
            # case, DOLOG, lines the log must have, texts it must not have
            ("null", "", ["invokeJvmCreateApplication warning: Parameter 'pJvmParams' is NULL",
                          "invokeJvmProcessCmdLine warning: Parameter 'pJvmParams' is NULL"], []),
            ("novm", "", ["invokeJvmCreateApplication: JVM not yet created. Command line is:\n" +
                          harness.native_path(self.install.exe) + "\none\ntwo words"],
             ["invokeJvmProcessCmdLine"]),
            ("novm", "invokeJvmProcessCmdLine",
             ["invokeJvmProcessCmdLine: JVM not yet created. Command line is:\ncmd"], []),
            ("nomainclass", "logJLogger",
             [vm_failures + "SEVERE: invokeJvmCreateApplication: Cannot find Tool",
              vm_failures + "SEVERE: invokeJvmProcessCmdLine: Cannot find Tool",
              "SEVERE: invokeJvmProcessCmdLine: Cannot find mainClassInstance"],
             ["Attaching thread"]),
        ]
        for case, dolog, expected, absent in cases:
            with self.subTest(case=case, dolog=dolog):
                result = self.run_case(case, "one", "two words", DOLOG=dolog)
                self.assertEqual(result.code, 0, result)
                self.assertIn("tool: still running\n", result.stdout)
                log = self.install.log() or ""
                for text in expected:
                    self.assertIn(text + "\n", log)
                for text in absent:
                    self.assertNotIn(text, log)
        self.assertIn("tool: freeJvmParams(NULL) is NULL=1\n", self.run_case("null").stdout)

    def test_free_clears_every_field(self):
        result = self.run_case("free", "one", "two")
        self.assertEqual(result.code, 0, result)
        self.assertIn("tool: freeJvmParams: same record=1 all zero=1\n", result.stdout)

    @unittest.skipIf(harness.WINDOWS, "the stand-in has one environment for every thread")
    def test_a_thread_is_detached_only_when_the_call_attached_it(self):
        result = self.run_case("attach", "-Xcheck:jni", DOLOG="logJLogger")
        self.assertEqual(result.code, 0, result)
        self.assertIn("tool: attached thread: attached=1 reference=held by the host\n",
                      result.stdout)
        self.assertIn("tool: new thread: attached=0\n", result.stdout)
        self.assertEqual(self.install.log().count(
            "SEVERE: invokeJvmProcessCmdLine: Java function processCmdLine "
            "([Ljava/lang/String;)V not found\n"), 2)
        for complaint in JNI_CHECK_COMPLAINTS:
            self.assertNotIn(complaint, result.stdout + result.stderr)

    def test_negative_counts_and_null_elements_never_reach_java(self):
        if harness.WINDOWS:
            self.install.write("lib/Tool.jar", b"stand-in: any file will do", "wb")
            created, received = "stand-in JVM: createApplication(", "stand-in JVM: processCmdLine("
        else:
            launch_apps.install_app(self.install)
            created, received = "Demo createApplication: arg[0]", "Demo processCmdLine: "
        result = self.run_case("badargs", "two", DOLOG="logJLogger")
        self.assertEqual(result.code, 0, result)
        self.assertIn("tool: still running\n", result.stdout)
        # Only the good vectors reach Java: the third createApplication, the last command line.
        self.assertEqual(result.stdout.count(created), 1, result)
        self.assertEqual(prefixed(result, received), ["ok)" if harness.WINDOWS else "ok"])
        log = self.install.log()
        self.assertEqual(log.count("Function toStringArray: Cannot allocate String array\n"), 4)
        for stage in ("invokeJvmCreateApplication", "invokeJvmProcessCmdLine"):
            self.assertEqual(log.count("SEVERE: %s: Cannot allocate String array\n" % stage), 2,
                             log)

    @unittest.skipIf(harness.WINDOWS, "the stand-in has one environment for every thread")
    def test_a_second_run_leaves_the_hosts_own_thread_attached(self):
        launch_apps.install_app(self.install)
        result = self.run_case("rerun", "-Xcheck:jni")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.stdout.count("Demo: started with 1 argument(s)\n"), 2, result)
        self.assertIn("tool: first run: jvmCreated=1\n", result.stdout)
        self.assertIn("tool: host thread after the second run: attached=1 "
                      "reference=held by the host\n", result.stdout)
        self.assertIn("tool: still running\n", result.stdout)
        for complaint in JNI_CHECK_COMPLAINTS:
            self.assertNotIn(complaint, result.stdout + result.stderr)


if __name__ == "__main__":
    harness.main()
