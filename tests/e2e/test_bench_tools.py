"""A quick run of the benchmark programs of bench/ on small inputs, so that scripts/bench
finds them working: the discovery timer lists what the launcher lists and walks the whole
tree, and the minimal JNI host runs an application, asking JarHelper first when told to."""

import os
import shutil
import tempfile
import unittest

import harness
import launch_apps

BENCH_DIR = os.path.join(harness.CONFIG["build_dir"], "bench")


def fields(text):
    return dict(f.split("=", 1) for f in text.split() if "=" in f)


class BenchToolsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="launcher-bench-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def test_discovery_lists_every_jar_and_walks_every_entry(self):
        lib = os.path.join(self.root, "lib")
        for d in range(3):
            os.makedirs(os.path.join(lib, "p%d_jar" % d))
            for j in range(4):
                open(os.path.join(lib, "p%d_jar" % d, "m%d.jar" % j), "w").close()
        open(os.path.join(lib, "notes.txt"), "w").close()
        result = harness.run(os.path.join(BENCH_DIR, "discovery_bench" + harness.EXE),
                             ["discovery", harness.native_path(lib), "2"])
        got = fields(result.stdout)
        # lib, its three _jar directories and their twelve jars; notes.txt is walked only.
        self.assertEqual((got.get("listed"), got.get("walked")), ("16", "16"), result)

    def test_heap_step_settles_on_a_size(self):
        result = harness.run(os.path.join(BENCH_DIR, "discovery_bench" + harness.EXE),
                             ["heap", "1"])
        self.assertRegex(fields(result.stdout).get("xmx", ""), r"^-Xmx\d+[KMG]?$", result)

    @unittest.skipIf(harness.WINDOWS, "no Windows Java runtime here")
    def test_jni_host_runs_main_with_the_helper_first(self):
        lib = os.path.join(self.root, "lib")
        os.makedirs(lib)
        app = os.path.join(lib, "Tiny.jar")
        shutil.copy(os.path.join(BENCH_DIR, "BenchTiny.jar"), app)
        shutil.copy(launch_apps.jar("jarhelper"), lib)
        class_path = ":".join([os.path.join(lib, "jarhelper.jar"), app])
        for extra in ([], ["--option", "-Xrs", "--helper", app]):
            with self.subTest(extra=extra):
                result = harness.run(os.path.join(BENCH_DIR, "jni_host"),
                                     extra + [launch_apps.JDK_HOME, class_path, "bench.Tiny",
                                              "a", "b"])
                self.assertIn("tiny: 2 arguments", result.stdout, result)


if __name__ == "__main__":
    harness.main()
