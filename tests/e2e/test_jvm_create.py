"""Creating the VM against the stand-in JVM library on Windows (the exact option list, the
message of every JNI code, reuse of a VM) and the missing library on both targets."""

import fnmatch
import os
import unittest

import harness
from jvm_homes import make_home

CP = "-Djava.class.path=*"
LP = "-Djava.library.path=*"
# What java -jar sets too: the jar and arguments, then the program's own path.
PROPS = ["-Dsun.java.command=*", "-Djpackage.app-path=*"]
JNI_CODES = [
    (-1, "JNI_ERR", " unknown error"),
    (-2, "JNI_EDETACHED", "thread detached from the VM"),
    (-3, "JNI_EVERSION", "JNI version error"),
    (-4, "JNI_ENOMEM", "not enough memory"),
    (-5, "JNI_EEXIST", "VM already created"),
    (-6, "JNI_EINVAL", "invalid arguments"),
    (-7, "Unknown JNI errorcode!", "?"),
]
# The crash report goes to the per-user state directory, %LOCALAPPDATA%\Tool.
ERROR_FILE = "-XX:ErrorFile=*\\Tool\\hs_err_pid%p.log"


def failure_message(code, name, text):
    return ("Cannot start JVM. Error %d: %s (%s)\n\nSee log file for more details"
            % (code, name, text))


class HostTestCase(harness.InstallTestCase):
    program = harness.tool("jvm_host")

    def host(self, *args, home=None, **settings):
        """Runs the host; returns its result and the arguments the VM got (None: no call)."""
        options_file = self.install.path("options.txt")
        for path in (options_file, self.install.log_path):
            if os.path.exists(path):
                os.remove(path)
        extra = {"STANDIN_JVM_OPTIONS_FILE": harness.native_path(options_file)}
        if home:
            extra["USEJREHOMEDIR"] = home
        extra.update(settings)
        result = self.install.run(*args, extra_env=extra, cwd=self.install.root,
                                  unset=["DOLOG", "USEMAXMEMJVM", "AUTOXMSRATIO"])
        if not os.path.exists(options_file):
            return result, None
        with open(options_file, encoding="utf-8") as f:
            return result, f.read().splitlines()


class MissingLibraryTest(HostTestCase):
    def test_no_library_at_the_home(self):
        home = make_home(self.install, "jre", "missing")
        result, _ = self.host(home=home)
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        self.assertIn("Cannot load %s (path set?)\n" % harness.JVM_LIBRARY, result.stdout)


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class StandinJvmTest(HostTestCase):
    def setUp(self):
        super().setUp()
        self.home = make_home(self.install, "jre")
        self.home9 = make_home(self.install, "jre9", release_modules=["java.base", "java.se.ee"])

    def assert_options(self, got, expected, context):
        self.assertIsNotNone(got, context)
        self.assertEqual(got[:2], ["version: 0x10004", "ignoreUnrecognized: 1"], context)
        options = [line[len("option: "):] for line in got[2:] if line.startswith("option: ")]
        self.assertEqual(len(options), len(expected), (options, context))
        for option, pattern in zip(options, expected):
            self.assertTrue(fnmatch.fnmatchcase(option, pattern), (options, expected, context))

    def test_option_lists(self):
        jvm_args = ["-Dx=1", "/Dx=2", "-dx=3", "-Xmx1g", "/Xss2m", "app-arg",
                    "--add-modules=java.desktop", "-xfoo", "-Xmx2g", "-doLog", "createJvm"]
        # title, arguments, runtime with java.se.ee, splash shown, expected options
        cases = [
            ("nothing selected, a current runtime", [], False, False, [CP, LP, *PROPS, "-Xrs", ERROR_FILE]),
            ("a runtime that has java.se.ee", [], True, False,
             ["--add-modules=java.se.ee", CP, LP, *PROPS, "-Xrs", ERROR_FILE]),
            ("JVM options in argument order, a given --add-modules kept", jvm_args, True, False,
             ["-Dx=1", "/Dx=2", "-Xmx1g", "/Xss2m", "--add-modules=java.desktop", "-Xmx2g",
              CP, LP, *PROPS, "-Xrs", ERROR_FILE]),
            ("a splash: no -Xrs", [], False, True, [CP, LP] + PROPS + [ERROR_FILE]),
            ("untested -useMaxMemJvm", ["-useMaxMemJvm", "4g", "-noXmxTest", "-autoXmsRatio",
                                        "50"], False, False,
             [CP, LP, *PROPS, "-Xrs", "-Xmx4294967296", ERROR_FILE]),
            ("tested -useMaxMemJvm and -autoXmsRatio", ["-useMaxMemJvm", "2g", "-autoXmsRatio",
                                                        "50"], False, False,
             [CP, LP, *PROPS, "-Xrs", "-Xmx2147483648", "-Xms1073741824", ERROR_FILE]),
            ("a user -Xmx wins over -useMaxMemJvm", ["-Xmx512m", "-useMaxMemJvm", "2g"], False,
             False, ["-Xmx512m", CP, LP, *PROPS, "-Xrs", ERROR_FILE]),
        ]
        for title, args, java9, splash, expected in cases:
            with self.subTest(title):
                settings = {"JVM_HOST_SPLASH": "1"} if splash else {}
                result, got = self.host(*args, home=self.home9 if java9 else self.home,
                                        **settings)
                self.assertIn("created: jvmCreated=1", result.stdout, result)
                self.assert_options(got, expected, result)

    def test_every_jni_code_gives_its_message(self):
        for code, name, text in JNI_CODES:
            with self.subTest(code=code):
                result, got = self.host("-Dp=v", home=self.home,
                                        STANDIN_JVM_CREATE_RESULT=str(code))
                message = failure_message(code, name, text)
                self.assertEqual(result.code, harness.EXIT_FATAL, result)
                self.assertTrue(result.stdout.endswith(message + "\n"), result)
                # Logged whatever the topics: the message, then the options one a line.
                log = self.install.log()
                options = "\n".join(line[len("option: "):] for line in got[2:]
                                     if line.startswith("option: "))
                self.assertIn(message + "\nJVM arguments:\n" + options + "\n", log)

    def test_positive_code_is_success(self):
        result, _ = self.host(home=self.home, STANDIN_JVM_CREATE_RESULT="1")
        self.assertIn("created: jvmCreated=1", result.stdout, result)
        self.assertEqual(result.code, 0, result)

    def test_failing_get_created_java_vms_is_reported(self):
        # stand-in setting, what the log adds
        for setting, logged in [("STANDIN_JVM_GETCREATED_RESULT", None),
                                ("STANDIN_JVM_GETCREATED_NULL",
                                 "JNI_GetCreatedJavaVMs reported a VM without its pointer\n")]:
            with self.subTest(setting):
                value = "-1" if setting.endswith("RESULT") else "1"
                result, got = self.host(home=self.home, **{setting: value})
                self.assertEqual(result.code, harness.EXIT_FATAL, result)
                message = failure_message(-1, "JNI_ERR", " unknown error") + "\n"
                self.assertIn(message, result.stdout)
                # No VM was created in its place.
                self.assertIsNone(got)
                if logged:
                    self.assertIn(logged + message, self.install.log())

    def test_existing_vm_is_reused_without_options(self):
        for title, settings, created in [
                ("a VM of the host", {"STANDIN_JVM_EXISTING": "1"}, "created: jvmCreated=0"),
                ("a second call", {"JVM_HOST_TWICE": "1"}, "second: same=1 jvmCreated=0")]:
            with self.subTest(title):
                result, _ = self.host("-doLog", "createJvm", "-useMaxMemJvm", home=self.home,
                                      **settings)
                self.assertIn(created, result.stdout, result)
                self.assertEqual(result.stdout.count("Trying to create JVM, arguments:"),
                                 0 if "STANDIN_JVM_EXISTING" in settings else 1, result)
                self.assertEqual(result.stdout.count("-useMaxMemJvm specified"),
                                 0 if "STANDIN_JVM_EXISTING" in settings else 1, result)


if __name__ == "__main__":
    harness.main()
