"""Locating the JVM library: the PATH walk, -useJreHomeDir, what PATH looks like afterwards,
and what the log says, through a test program that looks up exports as the JVM creation does."""

import os
import re
import unittest

import harness
from harness import LIST_SEP as S
from jvm_homes import LIBRARY_REL, bin_dir, make_home

LIB = harness.JVM_LIBRARY
# A value of PATH that comes after the homes in every case, as an inherited PATH would.
INHERITED = harness.native_path("/nonexistent/inherited")
ALREADY = LIB + " already loaded, returning address for procedure: JNI_CreateJavaVM"


class JvmLibraryTest(harness.InstallTestCase):
    program = harness.tool("jvm_lookup")

    def setUp(self):
        super().setUp()
        self.good = make_home(self.install, "good")
        self.missing = make_home(self.install, "missing", "missing")
        self.broken = make_home(self.install, "broken", "broken")

    def lookup(self, *args, path=None, procs=None):
        extra = {"LOOKUP_PATH": path if path is not None else "<unset>"}
        if procs:
            extra["LOOKUP_PROCS"] = procs
        if os.path.exists(self.install.log_path):
            os.remove(self.install.log_path)
        result = self.install.run(*args, extra_env=extra, unset=["USEJREHOMEDIR", "DOLOG"])
        found = {}
        for line in result.stdout.splitlines():
            if line.startswith("result "):
                key, value = line[len("result "):].split("=", 1)
                found[key] = value
        self.assertIn("home", found, result)
        return result, found

    def log_lines(self):
        return (self.install.log() or "").splitlines()

    def test_path_shapes(self):
        g, m = self.good, self.missing
        # title, PATH, loaded, PATH afterwards, PATH elements tried (log)
        cases = [
            ("runs of separators around one home", S + S + g + S + S,
             True, bin_dir(g) + S + S + S + g + S + S, [g, bin_dir(g)]),
            ("the bin directory already in PATH as the start of a longer entry",
             bin_dir(g) + "x" + S + g, True, bin_dir(g) + "x" + S + g,
             [bin_dir(g) + "x", g, bin_dir(g) + "x"]),
            ("a failed home leaves PATH as it was, the next one is tried",
             m + S + g + S + INHERITED, True, bin_dir(g) + S + m + S + g + S + INHERITED,
             [m, g, bin_dir(g)]),
            ("no home at all", m + S + INHERITED, False, m + S + INHERITED,
             [m, INHERITED, m, INHERITED]),
        ]
        for title, path, loaded, after, tried in cases:
            with self.subTest(title):
                result, found = self.lookup("-doLog", "getJvmDllProc", path=path)
                expected = "found" if loaded else "null"
                self.assertEqual(found["JNI_GetCreatedJavaVMs"], expected, result)
                self.assertEqual(found["JNI_CreateJavaVM"], expected, result)
                self.assertEqual(found["PATH"], after, result)
                self.assertEqual(found["home"], g if loaded else "<none>", result)
                elements = [l.split(": ", 1)[1] for l in self.log_lines()
                            if l.startswith("Found pathelement: ")]
                self.assertEqual(elements, tried, result)

    def test_second_lookup_is_answered_from_the_loaded_library(self):
        result, found = self.lookup("-doLog", "getJvmDllProc", path=self.good)
        self.assertEqual(found["JNI_CreateJavaVM"], "found", result)
        log = self.log_lines()
        self.assertEqual([l for l in log if l.startswith("Trying to load: ")],
                         ["Trying to load: " + self.good + harness.SEP +
                          harness.SEP.join(LIBRARY_REL)], result)
        self.assertIn(ALREADY, log)

    def test_missing_export_is_null_and_the_library_stays(self):
        result, found = self.lookup(path=self.good, procs="JNI_NoSuchExport,JNI_CreateJavaVM")
        self.assertEqual(found["JNI_NoSuchExport"], "null", result)
        self.assertEqual(found["JNI_CreateJavaVM"], "found", result)

    def test_use_jre_home_dir(self):
        g, m = self.good, self.missing
        # title, arguments, PATH, loaded, PATH afterwards
        cases = [
            ("a home with the library: only it is tried", ["-useJreHomeDir", g],
             m + S + INHERITED, True, bin_dir(g) + S + m + S + INHERITED),
            ("a home without it: null, though PATH holds a good one", ["-useJreHomeDir", m],
             g + S + INHERITED, False, g + S + INHERITED),
            ("without a value: PATH is searched", ["-useJreHomeDir", "-doLog", "getJvmDllProc"],
             g, True, bin_dir(g) + S + g),
            ("PATH not set: nothing is loaded", ["-useJreHomeDir", g], "<unset>", False,
             "<unset>"),
            ("PATH empty: the bin directory alone, no empty element after it",
             ["-useJreHomeDir", g], "", True, bin_dir(g)),
        ]
        for title, args, path, loaded, after in cases:
            with self.subTest(title):
                result, found = self.lookup(*args, path=path)
                self.assertEqual(found["JNI_CreateJavaVM"], "found" if loaded else "null",
                                 result)
                self.assertEqual(found["PATH"], after, result)
                searched = any(l.startswith("Found pathelement") for l in self.log_lines())
                self.assertEqual(searched, "-doLog" in args, result)

    def test_load_failures_in_the_log_without_topics(self):
        # A missing library is quiet; a file that is no library is always reported.
        result, found = self.lookup(path=self.missing + S + self.broken + S + self.good)
        self.assertEqual(found["JNI_CreateJavaVM"], "found", result)
        log = [l for l in self.log_lines() if l.strip()]
        if harness.WINDOWS:
            self.assertEqual(len(log), 2, log)
            self.assertRegex(log[0], r"^GetLastError \(Code\): \d+$")
            self.assertNotEqual(log[0], "GetLastError (Code): 126")
            self.assertRegex(log[1], r"^GetLastError \(Message\): \S")
        else:
            # The loader's own words, naming the file, with no code of ours.
            broken = os.path.join(self.broken, *LIBRARY_REL)
            self.assertEqual(len(log), 1, log)
            self.assertRegex(log[0], r"^dlerror: %s: \S" % re.escape(broken))

    def test_load_failures_under_the_topic(self):
        result, found = self.lookup("-doLog", "getJvmDllProc", path=self.missing)
        self.assertEqual(found["JNI_GetCreatedJavaVMs"], "null", result)
        log = self.log_lines()
        if harness.WINDOWS:
            self.assertIn("GetLastError (Code): 126", log)
        else:
            missing = os.path.join(self.missing, *LIBRARY_REL)
            self.assertIn("dlerror: %s: cannot open shared object file: No such file or directory"
                          % missing, log)
            self.assertFalse([l for l in log if "GetLastError" in l], log)
        self.assertIn("Setting new PATH environment: " + bin_dir(self.missing) + S +
                      self.missing, log)
        self.assertIn("Restoring old PATH environment: " + self.missing, log)


if __name__ == "__main__":
    harness.main()
