"""Creating the VM in a test process with the launcher's options, on every real runtime of
this machine (Linux), and reading back through JNI what the VM got."""

import os
import re
import sys
import unittest

import harness
import launch_apps

RUNTIMES = launch_apps.runtimes() if not harness.WINDOWS else []
SANITIZED = harness.CONFIG["sanitized"] == "ON"


def option_value(log, name):
    """The value of a -D option as createJvm logged it among the JVM's arguments."""
    found = re.findall(r"^-D%s=(.*)$" % re.escape(name), log, re.M)
    return found[-1] if found else None


def created_ms(result):
    match = re.search(r"createJvm took (\d+) ms", result.stderr)
    return int(match.group(1)) if match else None


@unittest.skipIf(harness.WINDOWS, "no Java runtime for Windows here")
class RealJvmTest(harness.InstallTestCase):
    program = harness.tool("jvm_host")

    def setUp(self):
        super().setUp()
        self.install.mkdir("lib/extra_jar")
        self.install.mkdir("lib/native_libs")

    def host(self, home, *args, **settings):
        if os.path.exists(self.install.log_path):
            os.remove(self.install.log_path)
        extra = {"USEJREHOMEDIR": home}
        extra.update(settings)
        return self.install.run(*args, extra_env=extra, cwd=self.install.root,
                                unset=["DOLOG", "USEMAXMEMJVM", "AUTOXMSRATIO", "JAVA_TOOL_OPTIONS"])

    def properties(self, result):
        return dict(line[len("property "):].split("=", 1) for line in result.stdout.splitlines()
                    if line.startswith("property "))

    def test_options_arrive_in_the_vm(self):
        for home in RUNTIMES:
            with self.subTest(home):
                result = self.host(home, "-Dlauncher.test=y z", "-Xmx256m", "app-arg", "-doLog",
                                   "createJvm",
                                   JVM_HOST_PROPERTIES="java.class.path,java.library.path,"
                                                       "launcher.test,java.home")
                self.assertIn("created: jvmCreated=1", result.stdout, result)
                props = self.properties(result)
                log = self.install.log()
                self.assertEqual(props["launcher.test"], "y z")
                self.assertEqual(props["java.class.path"], option_value(log, "java.class.path"))
                self.assertIn(self.install.path("lib", "extra_jar"),
                              [os.path.normpath(p) for p in props["java.class.path"].split(":")])
                # The installation's directories, in front of the JVM's default.
                self.assertIsNone(option_value(log, "java.library.path"))
                ours = re.findall(r"^java\.library\.path: the JVM's default, built from "
                                  r"LD_LIBRARY_PATH: (.*)$", log, re.M)
                self.assertTrue(ours, log)
                self.assertTrue(props["java.library.path"].startswith(ours[-1] + ":"), props)
                self.assertIn(self.install.path("lib", "native_libs"),
                              [os.path.normpath(p) for p in props["java.library.path"].split(":")])
                self.assertEqual(os.path.realpath(props["java.home"]), os.path.realpath(home))
                max_memory = int(re.search(r"^maxMemory=(\d+)$", result.stdout, re.M).group(1))
                self.assertGreater(max_memory, 200 * 2**20)
                self.assertLessEqual(max_memory, 256 * 2**20)
                # Every current runtime refuses java.se.ee: left out, and said so.
                self.assertIn("Leaving out --add-modules=java.se.ee", log)
                self.assertNotIn("\n--add-modules=java.se.ee\n", log)
                sys.stderr.write("%s: createJvm took %s ms\n" % (home, created_ms(result)))

    def test_use_max_mem_jvm_sets_the_heap(self):
        for home in RUNTIMES:
            with self.subTest(home):
                result = self.host(home, "-useMaxMemJvm", "1g", JVM_HOST_PROPERTIES="x")
                max_memory = int(re.search(r"^maxMemory=(\d+)$", result.stdout, re.M).group(1))
                self.assertGreater(max_memory, 900 * 2**20, result)
                self.assertLessEqual(max_memory, 2**30, result)

    def test_second_call_reuses_the_vm(self):
        for home in RUNTIMES:
            with self.subTest(home):
                result = self.host(home, "-doLog", "createJvm", JVM_HOST_TWICE="1")
                self.assertIn("created: jvmCreated=1", result.stdout, result)
                self.assertIn("second: same=1 jvmCreated=0", result.stdout, result)
                self.assertEqual(result.stdout.count("Trying to create JVM, arguments:"), 1)

    def test_rejected_option_is_fatal(self):
        message = ("Cannot start JVM. Error -6: JNI_EINVAL (invalid arguments)\n\n"
                   "See log file for more details")
        for home in RUNTIMES:
            with self.subTest(home):
                result = self.host(home, "-Xmxlots")
                self.assertEqual(result.code, harness.EXIT_FATAL, result)
                # The fixed text, then the JVM's own words that say why.
                reason = "\n\nInvalid maximum heap size: -Xmxlots"
                self.assertTrue(result.stdout.endswith(message + reason + "\n"), result)
                self.assertIn(message + reason + "\nJVM arguments:\n-Xmxlots\n-Djava.class.path=",
                              self.install.log())


@unittest.skipIf(harness.WINDOWS, "no Java runtime for Windows here")
@unittest.skipIf(SANITIZED, "the sanitizer's shadow memory does not fit under ulimit -v")
class HeapTestUnderLimitTest(harness.InstallTestCase):
    program = harness.tool("jvm_host")
    # What the JVMs here reserve beside the heap, measured: about 2 to 2.5 GiB.
    BESIDE_HEAP = 2560 * 2**20

    def test_heap_test_finds_what_fits_under_the_limit(self):
        # The default reserve: the Linux probe counts class space, code cache and the rest.
        for limit_kib in (4000000, 8000000):
            script = 'ulimit -v %d && exec "$0" "$@"' % limit_kib
            for home in RUNTIMES:
                with self.subTest(home=home, limit=limit_kib):
                    result = harness.run("sh", ["-c", script, self.install.exe, "-useMaxMemJvm",
                                                "-doLog", "createJvm"], cwd=self.install.root,
                                         extra_env={"USEJREHOMEDIR": home,
                                                    "JVM_HOST_PROPERTIES": "java.version"},
                                         unset=["DOLOG", "USEMAXMEMJVM", "JAVA_TOOL_OPTIONS",
                                                "MALLOC_ARENA_MAX", "RESERVEEXTRAJVMMEM"])
                    self.assertIn("created: jvmCreated=1", result.stdout, result)
                    self.assertIn("Heaptest failed for size [MB]", result.stdout, result)
                    xmx = int(re.search(r"^Resulting -Xmx parameter: -Xmx(\d+)$",
                                        result.stdout, re.M).group(1))
                    allowed = limit_kib * 1024 - self.BESIDE_HEAP
                    self.assertLess(xmx, allowed)
                    max_memory = int(re.search(r"^maxMemory=(\d+)$", result.stdout,
                                               re.M).group(1))
                    self.assertGreaterEqual(max_memory, allowed // 2, result)
                    # The VM rounds its heap up to its own alignment (G1: the region size).
                    self.assertLessEqual(max_memory, xmx + 32 * 2**20)


if __name__ == "__main__":
    harness.main()
