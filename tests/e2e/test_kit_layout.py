"""launcher-kit create on applications laid out as real ones are: multi-release jars, manifest
Class-Path jars, modules that are loaded by name, data beside the jar, a jar without a
Main-Class, JDK images without jmods, and what the tool reports while it works. The
applications are built here from source; the runtimes that jlink makes are shared between the
cases, since each one takes many seconds."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import test_kit

JDK17 = "/usr/lib/jvm/java-17-openjdk-amd64"
JDK25 = "/usr/lib/jvm/temurin-25-jdk-amd64"
JAVAC = os.path.join(JDK17, "bin", "javac")
JAR = os.path.join(JDK17, "bin", "jar")

# The application: each check prints "name: value", or "name: FAILED <exception>" when the
# runtime lacks what it needs.
MAIN = r"""
package app;

import java.nio.charset.Charset;
import java.nio.file.*;
import java.security.*;
import java.security.spec.ECGenParameterSpec;
import java.util.Arrays;
import java.util.Locale;
import java.util.zip.*;
import javax.net.ssl.*;

public class Main {
    interface Check { Object run() throws Exception; }

    static void check(String name, Check check) {
        try {
            System.out.println(name + ": " + check.run());
        } catch (Throwable t) {
            System.out.println(name + ": FAILED " + t.getClass().getName());
        }
    }

    public static void main(String[] args) {
        check("versioned", () -> Feature.describe());
        check("dep", () -> dep.A.describe());
        check("ec", () -> {
            KeyPairGenerator g = KeyPairGenerator.getInstance("EC");
            g.initialize(new ECGenParameterSpec("secp256r1"));
            KeyPair pair = g.generateKeyPair();
            Signature s = Signature.getInstance("SHA256withECDSA");
            s.initSign(pair.getPrivate());
            s.update(new byte[] {1, 2, 3});
            s.sign();
            SSLContext context = SSLContext.getInstance("TLS");
            context.init(null, null, null);
            SSLEngine engine = context.createSSLEngine();
            return Arrays.asList(engine.getSupportedCipherSuites())
                .contains("TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256");
        });
        check("charset", () -> Charset.isSupported("x-IBM930"));
        check("locale", () -> Locale.GERMANY.getDisplayCountry(Locale.GERMANY));
        check("zipfs", () -> {
            Path zip = Files.createTempFile("kit", ".zip");
            try (ZipOutputStream out = new ZipOutputStream(Files.newOutputStream(zip))) {
                out.putNextEntry(new ZipEntry("a.txt"));
                out.write('a');
            }
            try (FileSystem fs = FileSystems.newFileSystem(zip, (ClassLoader) null)) {
                return new String(Files.readAllBytes(fs.getPath("a.txt")));
            } finally {
                Files.delete(zip);
            }
        });
        check("unsupported", () -> Class.forName("sun.misc.Unsafe").getName());
        check("optional", () -> opt.Plugin.name());
        System.out.println("main returns");
    }
}
"""
FEATURE_BASE = """
package app;
public class Feature { public static String describe() { return "base"; } }
"""
# The class for Java 17 and later needs java.net.http, which the base class does not.
FEATURE_17 = """
package app;
public class Feature {
    public static String describe() { return java.net.http.HttpClient.class.getName(); }
}
"""
# In deps/a.jar: the only user of java.logging and java.sql.
DEP = """
package dep;
public class A {
    public static String describe() {
        return java.util.logging.Level.INFO.getName() + " " + java.sql.Types.class.getName();
    }
}
"""
# Compiled against, never shipped.
PLUGIN = "package opt; public class Plugin { public static String name() { return \"x\"; } }"
PLAIN = """
package plain;
public class Hello {
    public static void main(String[] args) { System.out.println("hello from " + args.length); }
}
"""
# The expected lines on a runtime with what --modules auto chooses, and on java.base alone.
WORKS = ["versioned: java.net.http.HttpClient", "dep: INFO java.sql.Types", "ec: true",
         "charset: true", "locale: Deutschland", "zipfs: a", "unsupported: sun.misc.Unsafe",
         "optional: FAILED java.lang.NoClassDefFoundError", "main returns"]
BASE_ONLY = ["versioned: FAILED java.lang.NoClassDefFoundError",
             "dep: FAILED java.lang.NoClassDefFoundError", "charset: false",
             "locale: Germany", "zipfs: FAILED java.nio.file.ProviderNotFoundException",
             "unsupported: FAILED java.lang.ClassNotFoundException", "main returns"]


def sh(*args, cwd=None):
    result = subprocess.run(list(args), cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=300)
    if result.returncode != 0:
        raise AssertionError("%s failed: %s" % (args[0], result.stdout.decode()))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def build_apps(root):
    """desk/desk.jar (multi-release, Class-Path deps/a.jar) with desk/deps/a.jar, and
    plain.jar without a Main-Class."""
    src = os.path.join(root, "src")
    for rel, text in [("app/Main.java", MAIN), ("app/Feature.java", FEATURE_BASE),
                      ("v17/app/Feature.java", FEATURE_17), ("dep/A.java", DEP),
                      ("opt/Plugin.java", PLUGIN), ("plain/Hello.java", PLAIN)]:
        write(os.path.join(src, rel), text)
    classes = lambda name: os.path.join(root, "classes", name)
    sh(JAVAC, "--release", "11", "-d", classes("dep"), os.path.join(src, "dep", "A.java"))
    sh(JAVAC, "--release", "11", "-d", classes("opt"), os.path.join(src, "opt", "Plugin.java"))
    sh(JAVAC, "--release", "11", "-cp", classes("dep") + ":" + classes("opt"), "-d",
       classes("base"), os.path.join(src, "app", "Main.java"),
       os.path.join(src, "app", "Feature.java"))
    sh(JAVAC, "--release", "17", "-d", classes("v17"), os.path.join(src, "v17", "app",
                                                                   "Feature.java"))
    sh(JAVAC, "--release", "11", "-d", classes("plain"), os.path.join(src, "plain",
                                                                      "Hello.java"))
    desk = os.path.join(root, "desk")
    os.makedirs(os.path.join(desk, "deps"))
    manifest = write(os.path.join(root, "desk.mf"), "Main-Class: app.Main\n"
                     "Class-Path: deps/a.jar\nMulti-Release: true\n")
    sh(JAR, "--create", "--file", os.path.join(desk, "desk.jar"), "--manifest", manifest,
       "-C", classes("base"), ".", "--release", "17", "-C", classes("v17"), ".")
    sh(JAR, "--create", "--file", os.path.join(desk, "deps", "a.jar"), "-C", classes("dep"), ".")
    sh(JAR, "--create", "--file", os.path.join(root, "plain.jar"), "-C", classes("plain"), ".")
    return os.path.join(desk, "desk.jar"), os.path.join(root, "plain.jar")


def release_modules(out):
    with open(os.path.join(out, "lib", "java", "release"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("MODULES="):
                return line.split("=", 1)[1].strip().strip('"').split()
    return []


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


APPS = {}


def setUpModule():
    # The layouts run the Linux tool with the JDK's tools and the real JVM; the Windows tool's
    # refusals are tested in test_kit.
    if harness.WINDOWS:
        raise unittest.SkipTest("the kit's layouts are made and started on Linux")
    APPS["root"] = tempfile.mkdtemp(prefix="launcher-kit-apps-")
    APPS["desk"], APPS["plain"] = build_apps(APPS["root"])


def tearDownModule():
    if "root" in APPS:
        shutil.rmtree(APPS["root"], ignore_errors=True)


class LayoutCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="launcher-kit-layout-")
        cls.kit = os.path.join(cls.root, "kit")
        cls.tool = test_kit.make_kit(cls.kit)
        cls.desk_jar, cls.plain_jar = APPS["desk"], APPS["plain"]
        cls.runs = {}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    @classmethod
    def create(cls, key, *args):
        """Runs create once per key; later cases share the installation."""
        if key not in cls.runs:
            out = os.path.join(cls.root, "dist-" + key, "App")
            result = harness.run(cls.tool, ["create", "--name", "App", "--out", out] +
                                 list(args), timeout=900)
            cls.runs[key] = (out, result)
        return cls.runs[key]

    def start(self, out, *args, jre=None):
        extra = {"USEJREHOMEDIR": jre} if jre else {}
        return harness.run(os.path.join(out, "bin", "App"), list(args), extra_env=extra,
                           unset=() if jre else ("USEJREHOMEDIR", "JAVA_HOME"))


@unittest.skipIf(harness.WINDOWS, "jdeps, jlink and the real JVM run on Linux")
class ModulesAutoTest(LayoutCase):
    """--modules auto on the multi-release jar with its Class-Path jar: the runtime holds what
    jdeps finds in every jar for the runtime's version, and the modules loaded by name."""

    def test_runtimes_hold_what_the_application_loads(self):
        rows = [("jdk17", JDK17, WORKS), ("jdk25", JDK25, WORKS)]
        for key, jdk, expected in rows:
            with self.subTest(key):
                if not os.path.isdir(jdk):
                    self.skipTest("no " + jdk)
                out, result = self.create(key, "--jar", self.desk_jar, "--runtime", jdk,
                                          "--modules", "auto")
                self.assertEqual(result.code, 0, result)
                modules = release_modules(out)
                for m in ["java.net.http", "java.logging", "java.sql", "jdk.charsets",
                          "jdk.localedata", "jdk.zipfs", "jdk.unsupported"]:
                    self.assertIn(m, modules)
                self.assertTrue(os.path.isfile(os.path.join(out, "lib", "deps", "a.jar")))
                run = self.start(out)
                self.assertEqual(run.code, 0, run)
                self.assertEqual(run.stdout.splitlines(), expected, run)

    def test_control_exactly_the_modules_asked_for(self):
        # The same application on exactly the modules asked for, with --add-modules: each
        # check fails without the module that auto adds.
        out, result = self.create("base", "--jar", self.desk_jar, "--runtime", JDK17,
                                  "--modules", "java.base", "--add-modules", "java.prefs")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(sorted(release_modules(out)), ["java.base", "java.prefs", "java.xml"])
        self.assertIn("2 modules: java.base (asked for), java.prefs (asked for)\n",
                      result.stdout)
        self.assertNotIn("jdeps", result.stdout)
        run = self.start(out)
        lines = run.stdout.splitlines()
        for line in BASE_ONLY:
            self.assertIn(line, lines, run)
        self.assertTrue(lines[2] in ("ec: false", "ec: FAILED java.security."
                                     "NoSuchAlgorithmException"), run)

    def test_report_names_steps_sizes_modules_and_warnings(self):
        out, result = self.create("jdk17", "--jar", self.desk_jar, "--runtime", JDK17,
                                  "--modules", "auto")
        self.assertEqual(result.code, 0, result)
        text = result.stdout
        # Each step as it starts, its time at the end of its line; the warning that jdeps
        # gives in between ends the line, and the time follows on one of its own.
        self.assertRegex(text, r"launcher-kit: laying out the installation \.\.\. \d+\.\d s\n")
        self.assertIn("launcher-kit: asking jdeps for the modules that 2 jar(s) need ...\n"
                      "launcher-kit: asking jdeps for the modules that 2 jar(s) need: ", text)
        self.assertRegex(text, r"launcher-kit: building the runtime with jlink \(8 modules\) "
                         r"\.\.\. \d+\.\d s\n")
        self.assertRegex(text, r"  installation: \d+\.\d MB\n")
        self.assertRegex(text, r"  runtime: lib/java, \d+\.\d MB, \d+ modules: ")
        for module in ["java.base (jdeps)", "java.net.http (jdeps)", "java.sql (jdeps)",
                       "jdk.localedata (default set)", "jdk.zipfs (default set)"]:
            self.assertIn(module, text)
        self.assertIn("lib/deps/a.jar (Class-Path of desk.jar", text)
        # The class jdeps cannot find is named, in the warning and again in the summary.
        self.assertIn("launcher-kit: warning: jdeps cannot find 1 class(es) that the jars "
                      "use: opt.Plugin;", result.stderr)
        self.assertIn("  warnings: 1\n", text)
        self.assertIn("    jdeps cannot find 1 class(es)", text)


@unittest.skipIf(harness.WINDOWS, "jdeps runs on Linux")
class JdepsFailureTest(LayoutCase):
    def test_a_modular_jar_with_a_missing_requires(self):
        src = os.path.join(self.root, "mod")
        write(os.path.join(src, "missing", "module-info.java"), "module gone.lib { }")
        write(os.path.join(src, "app", "module-info.java"),
              "module mod.app { requires gone.lib; }")
        write(os.path.join(src, "app", "m", "Main.java"),
              "package m; public class Main { public static void main(String[] a) { } }")
        sh(JAVAC, "-d", os.path.join(src, "gone"), os.path.join(src, "missing",
                                                              "module-info.java"))
        sh(JAVAC, "-p", os.path.join(src, "gone"), "-d", os.path.join(src, "classes"),
           os.path.join(src, "app", "module-info.java"),
           os.path.join(src, "app", "m", "Main.java"))
        jar = os.path.join(src, "mod.jar")
        sh(JAR, "--create", "--file", jar, "--main-class", "m.Main", "-C",
           os.path.join(src, "classes"), ".")
        out = os.path.join(self.root, "modular", "App")
        result = harness.run(self.tool, ["create", "--name", "App", "--out", out, "--jar", jar,
                                         "--runtime", JDK17], timeout=600)
        self.assertEqual(result.code, 1, result)
        errors = [l for l in result.stderr.splitlines() if "error" in l]
        self.assertEqual(len(errors), 1, result)
        self.assertIn("launcher-kit: error: jdeps cannot analyse the jars: module gone.lib is "
                      "not found, required by mod.app; put the jar that holds it among --jars, "
                      "or name the runtime's modules yourself with --modules", errors[0])
        self.assertNotIn("at java.", result.stderr)
        self.assertFalse(os.path.exists(out))
        # The way out works.
        result = harness.run(self.tool, ["create", "--name", "App", "--out", out, "--jar", jar,
                                         "--runtime", JDK17, "--modules", "java.base",
                                         "--quiet"], timeout=600)
        self.assertEqual(result.code, 0, result)


class ClassPathEntriesTest(LayoutCase):
    """Class-Path entries that exist are copied to resolve from lib as from the jar, absolute
    ones into lib/classpath_jar; missing, absolute and escaping ones are named in warnings, and
    the installation is made."""

    def test_entries(self):
        classes = os.path.join(APPS["root"], "classes", "plain")
        absolute = os.path.join(self.root, "elsewhere.jar")
        shutil.copy(self.plain_jar, absolute)
        rows = [
            # name, Class-Path, files beside the jar, copied, warning (None: no warning)
            ("present, nested", "libs/b.jar", ["libs/b.jar", "libs/c.jar"],
             ["lib/libs/b.jar", "lib/libs/c.jar"], None),
            ("present, one up", "../shared/s.jar", ["../shared/s.jar"], ["shared/s.jar"], None),
            ("missing", "gone.jar", [], [],
             "the Class-Path of app.jar names gone.jar, which is not there"),
            ("absolute", "file:" + absolute, [], ["lib/classpath_jar/elsewhere.jar"],
             "the Class-Path of app.jar names file:%s, an absolute place: copied to "
             "lib/classpath_jar/elsewhere.jar" % absolute),
            ("absolute path", absolute, [], ["lib/classpath_jar/elsewhere.jar"],
             "the Class-Path of app.jar names %s, an absolute place: copied to "
             "lib/classpath_jar/elsewhere.jar" % absolute),
            ("absolute, missing", absolute + ".gone", [], [],
             "the Class-Path of app.jar names %s.gone, an absolute place that is not there"
             % absolute),
            ("outside", "../../x.jar", ["../../x.jar"], [],
             "the Class-Path of app.jar names ../../x.jar, which would lie outside"),
        ]
        for i, (name, class_path, files, copied, warning) in enumerate(rows):
            with self.subTest(name):
                home = os.path.join(self.root, "cp%d" % i, "a", "b")
                os.makedirs(home)
                for rel in files:
                    dest = os.path.normpath(os.path.join(home, rel))
                    os.makedirs(os.path.dirname(dest), exist_ok=True)
                    if rel == "libs/b.jar":  # b.jar names c.jar in turn
                        mf = write(os.path.join(self.root, "b%d.mf" % i), "Class-Path: c.jar\n")
                        sh(JAR, "--create", "--file", dest, "--manifest", mf, "-C", classes, ".")
                    else:
                        shutil.copy(self.plain_jar, dest)
                mf = write(os.path.join(self.root, "m%d.mf" % i),
                           "Main-Class: plain.Hello\nClass-Path: %s\n" % class_path)
                jar = os.path.join(home, "app.jar")
                sh(JAR, "--create", "--file", jar, "--manifest", mf, "-C", classes, ".")
                out = os.path.join(self.root, "cp%d" % i, "dist", "App")
                result = harness.run(self.tool, ["create", "--name", "App", "--out", out,
                                                 "--jar", jar])
                self.assertEqual(result.code, 0, result)
                for rel in copied:
                    self.assertTrue(os.path.isfile(os.path.join(out, rel)), rel)
                if warning:
                    self.assertIn("launcher-kit: warning: " + warning, result.stderr)
                    self.assertIn("  warnings: 1\n", result.stdout)
                else:
                    self.assertNotIn("warning", result.stderr)
                # Nothing in the tree points outside it.
                for folder, dirs, names in os.walk(out):
                    for n in dirs + names:
                        self.assertFalse(os.path.islink(os.path.join(folder, n)))
                # Beside the kit's own marker, nothing but the layout.
                self.assertEqual(sorted(os.listdir(out)), [".launcher-kit", "bin", "lib"] +
                                 (["shared"] if "shared/s.jar" in copied else []))


class JarsOptionTest(LayoutCase):
    def test_only_jars_and_native_libraries_stay_in_lib(self):
        jars = os.path.join(self.root, "vendor-lib")
        for rel in ["libx.so", "x.dll", "libs_amd64/notes.txt", "notes.txt",
                    "conf/app.properties", "plugins/p.txt"]:
            write(os.path.join(jars, rel), "x")
        for rel in ["a.jar", "plugins/p.jar"]:
            os.makedirs(os.path.dirname(os.path.join(jars, rel)), exist_ok=True)
            shutil.copy(self.desk_jar, os.path.join(jars, rel))
        os.makedirs(os.path.join(jars, "empty"))
        out = os.path.join(self.root, "jars-split", "App")
        result = harness.run(self.tool, ["create", "--name", "App", "--out", out, "--jar",
                                         self.plain_jar, "--main-class", "plain.Hello",
                                         "--jars", jars])
        self.assertEqual(result.code, 0, result)
        kept = ["a.jar", "plugins/p.jar", "libx.so", "x.dll", "libs_amd64/notes.txt"]
        moved = ["notes.txt", "conf/app.properties", "plugins/p.txt"]
        for rel in kept:
            self.assertTrue(os.path.isfile(os.path.join(out, "lib", rel)), rel)
        for rel in moved:
            self.assertFalse(os.path.exists(os.path.join(out, "lib", rel)), rel)
            self.assertTrue(os.path.isfile(os.path.join(out, "share", "vendor-lib", rel)), rel)
        # A directory the move emptied goes; one that was empty in the tree stays.
        self.assertFalse(os.path.exists(os.path.join(out, "lib", "conf")))
        self.assertTrue(os.path.isdir(os.path.join(out, "lib", "empty")))
        self.assertIn("share/vendor-lib/ (not jars, of --jars %s)" % jars, result.stdout)
        self.assertNotIn("-useAppCds will be off", result.stdout)
        run = self.start(out, jre=JDK17)
        self.assertEqual(run.code, 0, run)


class FilesOptionTest(LayoutCase):
    def tree(self, name):
        top = os.path.join(self.root, name)
        write(os.path.join(top, "modes", "java.xml"), "<mode/>")
        write(os.path.join(top, "keymaps", "default.props"), "a=b")
        return top

    def test_files(self):
        data = self.tree("data-ok")
        os.symlink("modes/java.xml", os.path.join(data, "java-mode.xml"))
        leaving = self.tree("data-leaving")
        os.symlink("../../etc/passwd", os.path.join(leaving, "modes", "passwd"))
        absolute = self.tree("data-absolute")
        os.symlink("/etc/passwd", os.path.join(absolute, "keymaps", "passwd"))
        readme = write(os.path.join(self.root, "README.txt"), "read me")
        off = "-useAppCds will be off for this layout"
        rows = [
            # name, --files values, code, files in the tree, text in the output
            ("tree beside the jar", ["%s=lib/" % data], 0,
             ["lib/data-ok/modes/java.xml", "lib/data-ok/keymaps/default.props"], off),
            ("tree outside the class path", ["%s=share/" % data, readme + "=."], 0,
             ["share/data-ok/modes/java.xml", "README.txt"], None),
            ("renamed", ["%s=share/app-data" % data], 0, ["share/app-data/modes/java.xml"],
             None),
            ("into data", [readme + "=data/"], 0, ["data/README.txt"], off),
            ("link leaving the tree", ["%s=share/" % leaving], 1, [],
             "the link %s points outside it" % os.path.join(leaving, "modes", "passwd")),
            ("absolute link", [absolute], 1, [], "points to the absolute path /etc/passwd"),
            ("destination leaving", [readme + "=../x/"], 1, [], "leaves the installation"),
            ("the launcher's own", [readme + "=lib/App.jar"], 1, [],
             "the destination lib/App.jar is the launcher's own"),
            ("missing source", [os.path.join(self.root, "none")], 1, [], "does not exist"),
        ]
        for name, values, code, files, text in rows:
            with self.subTest(name):
                out = os.path.join(self.root, "files-" + name.replace(" ", "-"), "App")
                args = ["create", "--name", "App", "--out", out, "--jar", self.plain_jar,
                        "--main-class", "plain.Hello"]
                for v in values:
                    args += ["--files", v]
                result = harness.run(self.tool, args)
                self.assertEqual(result.code, code, result)
                for rel in files:
                    self.assertTrue(os.path.isfile(os.path.join(out, rel)), rel)
                if code:
                    self.assertIn(text, result.stderr)
                    self.assertFalse(os.path.exists(os.path.dirname(out)) and
                                     os.listdir(os.path.dirname(out)), result)
                elif text:
                    self.assertIn(text, result.stdout)
                    self.assertIn("give them a destination outside the class path", result.stdout)
                else:
                    self.assertNotIn(off, result.stdout)
                if name == "tree beside the jar":
                    link = os.path.join(out, "lib", "data-ok", "java-mode.xml")
                    self.assertEqual(os.readlink(link), "modes/java.xml")
                    run = self.start(out, jre=JDK17)
                    self.assertIn("hello from 0", run.stdout, run)


class MainClassTest(LayoutCase):
    def test_main_class_for_a_jar_without_one(self):
        before = sha256(self.plain_jar)
        rows = [("given", ["--main-class", "plain.Hello"], "hello from 2"),
                ("control: not given", [], "Cannot read Main-Class from Manifest")]
        for name, args, expected in rows:
            with self.subTest(name):
                out = os.path.join(self.root, "main-" + name.split(":")[0], "App")
                result = harness.run(self.tool, ["create", "--name", "App", "--out", out,
                                                 "--jar", self.plain_jar] + args)
                self.assertEqual(result.code, 0, result)
                self.assertEqual("has no Main-Class" in result.stderr, not args, result)
                run = self.start(out, "x", "y", jre=JDK17)
                self.assertIn(expected, run.stdout + run.stderr, run)
                if args:
                    self.assertEqual(run.code, 0, run)
                    self.assertEqual(sha256(os.path.join(out, "lib", "plain.jar")), before)
                else:
                    self.assertEqual(run.code, harness.EXIT_FATAL, run)
        self.assertEqual(sha256(self.plain_jar), before)

    def test_bad_main_class_names(self):
        for value in ["plain/Hello", "1a.B", "a..B", "", "a.B;"]:
            with self.subTest(value):
                out = os.path.join(self.root, "badmain", "App")
                result = harness.run(self.tool, ["create", "--name", "App", "--out", out,
                                                 "--jar", self.plain_jar, "--main-class", value])
                self.assertEqual(result.code, 1, result)
                self.assertIn("is not a class name", result.stderr)
                self.assertFalse(os.path.exists(out))


class QuietTest(LayoutCase):
    def test_quiet_prints_warnings_and_errors_only(self):
        for quiet in (True, False):
            with self.subTest(quiet=quiet):
                out = os.path.join(self.root, "quiet-%s" % quiet, "App")
                result = harness.run(self.tool, ["create", "--name", "App", "--out", out,
                                                 "--jar", self.plain_jar] +
                                     (["--quiet"] if quiet else []))
                self.assertEqual(result.code, 0, result)
                self.assertIn("launcher-kit: warning: the jar", result.stderr)
                if quiet:
                    self.assertEqual(result.stdout, "")
                else:
                    self.assertIn("laying out the installation ... ", result.stdout)
                    self.assertIn("created ", result.stdout)
                    self.assertIn("  warnings: 1\n", result.stdout)


@unittest.skipIf(harness.WINDOWS, "the Linux tool's runtime checks")
class RuntimeHomeTest(LayoutCase):
    def fake_jdk(self, name, help_text):
        home = os.path.join(self.root, name)
        test_kit.fake_runtime(home, "Linux")
        os.rmdir(os.path.join(home, "jmods"))
        if help_text is not None:
            jlink = write(os.path.join(home, "bin", "jlink"),
                          "#!/bin/sh\necho '%s'\n" % help_text)
            os.chmod(jlink, 0o755)
        return home

    def test_runtimes_without_jmods(self):
        rows = [
            ("a JRE", self.fake_jdk("jre", None), "has no bin/jlink: --runtime needs a JDK"),
            ("jlink that cannot link from its image",
             self.fake_jdk("old", "Usage: jlink <options>"),
             "has no jmods directory and its jlink cannot link from its run-time image: use a "
             "JDK that has jmods, or a JDK 24 or later"),
        ]
        for name, home, expected in rows:
            with self.subTest(name):
                out = os.path.join(self.root, "rt-" + name.replace(" ", "-"), "App")
                result = harness.run(self.tool, ["create", "--name", "App", "--out", out,
                                                 "--jar", self.plain_jar, "--main-class",
                                                 "plain.Hello", "--runtime", home])
                self.assertEqual(result.code, 1, result)
                self.assertIn(expected, result.stderr)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    harness.main()
