"""launcher-kit create --module: the two-module application (b requires a, b's descriptor names
the main class) laid out linked into the private runtime, in lib/mods beside it, and in
lib/mods without a runtime, each started through bin/App as java -p ... -m b starts it; the
runtime holds the modules the descriptors require (no jdeps); an automatic module keeps the
modules out of the runtime. Every refusal names the module and its path and leaves no tree."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import modular_apps
import test_kit
from modular_apps import compared_lines
from test_kit_layout import JAR, JAVAC, JDK17, release_modules, sh, write

ARGS = ["x", "two words", "-Dnot.for.the.vm=1"]
# What --modules auto adds to any runtime of JDK 17 (kit_modules.cpp's default set).
DEFAULT_SET = {"jdk.crypto.ec", "jdk.charsets", "jdk.localedata", "jdk.zipfs", "jdk.unsupported"}

FIXTURES = {}


def build_fixtures(root):
    """mods/ (a.jar, b.jar) from modular_apps; only-b/ (b.jar without a); auto/ (b.jar, and a.jar
    without its descriptor: an automatic module); split/ (d requires a and c2, which holds a's
    package pa without exporting it); sql/ (e requires java.sql)."""
    app = modular_apps.build(root)
    only_b = os.path.join(root, "only-b")
    os.makedirs(only_b)
    shutil.copy(os.path.join(app, "b.jar"), only_b)
    auto = os.path.join(root, "auto")
    os.makedirs(auto)
    shutil.copy(os.path.join(app, "b.jar"), auto)
    plain = os.path.join(root, "classes", "a-plain")
    shutil.copytree(os.path.join(root, "classes", "a"), plain)
    os.remove(os.path.join(plain, "module-info.class"))
    sh(JAR, "--create", "--file", os.path.join(auto, "a.jar"), "-C", plain, ".")
    src = os.path.join(root, "split-src")
    write(os.path.join(src, "c2", "module-info.java"), "module c2 { exports pc; }\n")
    write(os.path.join(src, "c2", "pc", "C.java"), "package pc; public class C {}\n")
    write(os.path.join(src, "c2", "pa", "Hidden.java"), "package pa; public class Hidden {}\n")
    write(os.path.join(src, "d", "module-info.java"), "module d { requires a; requires c2; }\n")
    write(os.path.join(src, "d", "pd", "Main.java"),
          "package pd; public class Main { public static void main(String[] a) {} }\n")
    write(os.path.join(src, "e", "module-info.java"), "module e { requires java.sql; }\n")
    write(os.path.join(src, "e", "pe", "Main.java"),
          "package pe; public class Main { public static void main(String[] a) {"
          " System.out.println(\"e uses \" + java.sql.Types.class.getModule().getName()); } }\n")
    split = os.path.join(root, "split")
    sql = os.path.join(root, "sql")
    os.makedirs(split)
    os.makedirs(sql)
    for module, target, main in (("c2", split, None), ("d", split, "pd.Main"),
                                 ("e", sql, "pe.Main")):
        files = [os.path.join(d, f) for d, _, names in os.walk(os.path.join(src, module))
                 for f in names]
        classes = os.path.join(root, "classes", module)
        sh(JAVAC, "--release", "11", "-p", app + os.pathsep + split, "-d", classes, *files)
        sh(JAR, "--create", "--file", os.path.join(target, module + ".jar"),
           *(["--main-class", main] if main else []), "-C", classes, ".")
    return {"mods": app, "only-b": only_b, "auto": auto, "split": split, "sql": sql}


def setUpModule():
    if harness.WINDOWS:
        raise unittest.SkipTest("java, jlink and the real JVM run on Linux")
    FIXTURES["root"] = tempfile.mkdtemp(prefix="launcher-kit-modules-")
    FIXTURES.update(build_fixtures(FIXTURES["root"]))


def tearDownModule():
    if "root" in FIXTURES:
        shutil.rmtree(FIXTURES["root"], ignore_errors=True)


class KitModulesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="launcher-kit-mod-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.tool = test_kit.make_kit(os.path.join(self.root, "kit"))

    def create(self, out, *args):
        return harness.run(self.tool, ["create", "--name", "App", "--out", out] + list(args),
                           timeout=900)

    def java_m(self, module_path, what="b"):
        proc = subprocess.run([os.path.join(JDK17, "bin", "java"), "-p", module_path, "-m",
                               what] + ARGS, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout.decode()

    def test_started_as_java_m_linked_and_from_lib_mods(self):
        mods, auto = FIXTURES["mods"], FIXTURES["auto"]
        rows = [
            # name, create's options, the module path java gets, linked, the runtime's modules
            ("linked", ["--module-path", mods, "--runtime", JDK17], mods, True,
             {"java.base", "a", "b"} | DEFAULT_SET),
            ("lib/mods", ["--module-path", mods, "--runtime", JDK17, "--app-modules", "mods"],
             mods, False, {"java.base"} | DEFAULT_SET),
            ("lib/mods without a runtime", ["--module-path", mods], mods, False, None),
            ("an automatic module", ["--module-path", auto, "--runtime", JDK17, "--modules",
                                     "java.base"], auto, False, {"java.base"}),
        ]
        for name, options, module_path, linked, runtime in rows:
            with self.subTest(name):
                out = os.path.join(self.root, name.replace(" ", "-").replace("/", "-"), "App")
                result = self.create(out, "--module", "b", *options)
                self.assertEqual(result.code, 0, result)
                with open(os.path.join(out, "config", "App.env"), encoding="utf-8") as f:
                    self.assertEqual(f.read(), "set MAIN_MODULE b\n")
                mods_dir = os.path.join(out, "lib", "mods")
                self.assertEqual(sorted(os.listdir(mods_dir)) if os.path.isdir(mods_dir) else None,
                                 None if linked else ["a.jar", "b.jar"])
                # The descriptors say what the runtime needs: jdeps is not asked.
                self.assertNotIn("jdeps", result.stdout)
                if runtime is None:
                    self.assertFalse(os.path.exists(os.path.join(out, "lib", "java")))
                else:
                    self.assertEqual(set(release_modules(out)), runtime)
                if name == "an automatic module":
                    self.assertIn("the application's modules go into lib/mods, not into the "
                                  "runtime: jlink cannot link automatic modules (jars without a "
                                  "module descriptor): a (%s)" % os.path.join(auto, "a.jar"),
                                  result.stdout)
                env = {"USEJREHOMEDIR": JDK17} if runtime is None else {}
                run = harness.run(os.path.join(out, "bin", "App"), ARGS, extra_env=env,
                                  unset=() if env else ("USEJREHOMEDIR", "JAVA_HOME"))
                self.assertEqual(run.code, 0, run)
                lines = compared_lines(run.stdout)
                self.assertEqual(lines, compared_lines(self.java_m(module_path)))
                self.assertIn("module=b", lines)
                self.assertIn("sun.java.command=b x two words -Dnot.for.the.vm=1", lines)

    def test_runtime_modules_from_the_descriptors_transitively(self):
        # e requires java.sql, which requires java.logging, java.xml and java.transaction.xa
        # transitively; nothing requires java.desktop.
        out = os.path.join(self.root, "e", "App")
        result = self.create(out, "--module", "e", "--module-path", FIXTURES["sql"],
                             "--runtime", JDK17, "--app-modules", "mods")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(set(release_modules(out)),
                         {"java.base", "java.sql", "java.logging", "java.xml",
                          "java.transaction.xa"} | DEFAULT_SET)
        self.assertNotIn("jdeps", result.stdout)
        run = harness.run(os.path.join(out, "bin", "App"), [],
                          unset=("USEJREHOMEDIR", "JAVA_HOME"))
        self.assertEqual(run.code, 0, run)
        self.assertEqual(run.stdout, "e uses java.sql\n")

    def test_refusals(self):
        mods, only_b, auto, split = (FIXTURES[k] for k in ("mods", "only-b", "auto", "split"))
        rows = [
            # name, options, the error line (a regular expression)
            ("a module that is not there", ["--module", "nothere", "--module-path", mods],
             r"module nothere is not in --module-path %s$" % mods),
            ("a required module that is not there", ["--module", "b", "--module-path", only_b],
             r"module a, which b \(%s\) requires, is not in --module-path %s nor in the "
             r"runtime$" % (os.path.join(only_b, "b.jar"), only_b)),
            ("no main class", ["--module", "a", "--module-path", mods],
             r"module a \(%s\) names no main class in its descriptor: give it as --module "
             r"a/<main class>$" % os.path.join(mods, "a.jar")),
            ("a class the module lacks", ["--module", "b/pb.Nothere", "--module-path", mods],
             r"java cannot start the modules of --module-path %s: Could not find or load main "
             r"class pb.Nothere in module b \(b: %s\)$" % (mods, os.path.join(mods, "b.jar"))),
            ("two modules with one package",
             ["--module", "d", "--module-path", mods + os.pathsep + split],
             r"modules (c2 \(%s\) and a \(%s\)|a \(%s\) and c2 \(%s\)) both hold package pa: "
             r"remove it from one of them \(java: .*\)$" % (
                 os.path.join(split, "c2.jar"), os.path.join(mods, "a.jar"),
                 os.path.join(mods, "a.jar"), os.path.join(split, "c2.jar"))),
            ("an automatic module to link",
             ["--module", "b", "--module-path", auto, "--runtime", JDK17, "--app-modules",
              "linked"],
             r"jlink cannot link automatic modules \(jars without a module descriptor\): a "
             r"\(%s\); give --app-modules mods" % os.path.join(auto, "a.jar")),
            ("linked without a runtime", ["--module", "b", "--module-path", mods,
                                          "--app-modules", "linked"],
             r"--app-modules linked needs --runtime"),
            ("a module path that is not there", ["--module", "b", "--module-path",
                                                 mods + os.pathsep + "/nonexistent"],
             r"--module-path names /nonexistent, which is not there$"),
            ("no module path", ["--module", "b"], r"--module needs --module-path"),
            ("--jar beside --module", ["--module", "b", "--module-path", mods, "--jar",
                                       os.path.join(mods, "b.jar")],
             r"--module and --jar name the application twice"),
        ]
        for name, options, error in rows:
            with self.subTest(name):
                out = os.path.join(self.root, "refused", "App")
                result = self.create(out, *options)
                self.assertEqual(result.code, 1, result)
                errors = [l for l in result.stderr.splitlines() if "error:" in l]
                self.assertEqual(len(errors), 1, result)
                self.assertRegex(errors[0], r"^launcher-kit: error: " + error)
                self.assertFalse(os.path.exists(os.path.join(self.root, "refused")))


if __name__ == "__main__":
    harness.main()
