"""What create makes of the class path an application will have: --modules auto analyses every
jar on it (jars that --files puts there, absolute Class-Path entries and their own Class-Path
jars) with that class path, modular jars that require modules no jar holds through the class
path alone; the Class-Path jars of a --files jar come along; absolute Class-Path entries that exist are copied, with their
closure, where the launcher's class path finds them, and the warning says where; a Class-Path
entry that names the installation's root warns that -useAppCds is off."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import test_kit
from test_kit_layout import JAR, JAVAC, JDK17, sh, write

MAIN = """
package app;
public class Main {
    public static void main(String[] args) throws Exception {
        // By name, as applications load their plugins: jdeps sees no use of gui.jar here.
        System.out.println("gui: " + Class.forName("gui.G").getMethod("describe").invoke(null));
        System.out.println("ext: " + ext.E.describe());
        System.out.println("main returns");
    }
}
"""
# In a jar that --files puts on the class path, loaded by name: the only user of java.desktop.
GUI = """
package gui;
public class G { public static String describe() { return new java.awt.Point(1, 2).toString(); } }
"""
# In a jar that the application's Class-Path names by its absolute path: java.logging ...
EXT = """
package ext;
public class E {
    public static String describe() {
        return java.util.logging.Level.INFO.getName() + " " + ext2.F.describe();
    }
}
"""
# ... and in the jar that its own Class-Path names beside it: java.sql.
EXT2 = """
package ext2;
public class F { public static String describe() { return java.sql.Types.class.getName(); } }
"""


@unittest.skipIf(harness.WINDOWS, "jdeps, jlink and the real JVM run on Linux")
class ClassPathOfTheInstallationTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="launcher-kit-cp-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.tool = test_kit.make_kit(os.path.join(self.root, "kit"))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def build(self, manifest_class_path):
        """app.jar (its Class-Path given), gui.jar, and ext/ext.jar naming ext2.jar beside it;
        returns the paths of app.jar and gui.jar."""
        src = self.path("src")
        for rel, text in [("app/Main.java", MAIN), ("gui/G.java", GUI), ("ext/E.java", EXT),
                          ("ext2/F.java", EXT2)]:
            write(os.path.join(src, rel), text)
        classes = lambda name: self.path("classes", name)
        for name, deps in [("ext2", []), ("gui", []), ("ext", ["ext2"]), ("app", ["ext"])]:
            sources = [os.path.join(src, name, f) for f in os.listdir(os.path.join(src, name))]
            cp = ":".join(classes(d) for d in deps) or "."
            sh(JAVAC, "--release", "11", "-cp", cp, "-d", classes(name), *sources)
        ext_dir = self.path("ext")
        os.makedirs(ext_dir)
        sh(JAR, "--create", "--file", os.path.join(ext_dir, "ext2.jar"), "-C", classes("ext2"), ".")
        mf = write(self.path("ext.mf"), "Class-Path: ext2.jar\n")
        sh(JAR, "--create", "--file", os.path.join(ext_dir, "ext.jar"), "--manifest", mf, "-C",
           classes("ext"), ".")
        # As Debian ships some: gui.jar, a link to gui-1.0.jar, whose Class-Path names the jar
        # that holds the classes beside it.
        share = self.path("share")
        os.makedirs(share)
        sh(JAR, "--create", "--file", os.path.join(share, "gui-impl.jar"), "-C", classes("gui"),
           ".")
        mf = write(self.path("gui.mf"), "Class-Path: gui-impl.jar\n")
        os.makedirs(self.path("empty"))
        sh(JAR, "--create", "--file", os.path.join(share, "gui-1.0.jar"), "--manifest", mf, "-C",
           self.path("empty"), ".")
        os.symlink("gui-1.0.jar", os.path.join(share, "gui.jar"))
        mf = write(self.path("app.mf"), "Main-Class: app.Main\nClass-Path: %s\n" %
                   manifest_class_path)
        sh(JAR, "--create", "--file", self.path("app.jar"), "--manifest", mf, "-C",
           classes("app"), ".")
        # A modular jar that requires a module no jar here holds: the JVM loads it from the
        # class path all the same.
        write(os.path.join(src, "needed", "module-info.java"), "module needed { exports n; }")
        write(os.path.join(src, "needed", "n", "N.java"), "package n; public class N {}")
        write(os.path.join(src, "mod", "module-info.java"),
              "module mod { requires needed; exports m; }")
        write(os.path.join(src, "mod", "m", "M.java"),
              "package m; public class M { n.N n; }")
        sh(JAVAC, "-d", classes("needed"), os.path.join(src, "needed", "module-info.java"),
           os.path.join(src, "needed", "n", "N.java"))
        sh(JAVAC, "--module-path", classes("needed"), "-d", classes("mod"),
           os.path.join(src, "mod", "module-info.java"), os.path.join(src, "mod", "m", "M.java"))
        sh(JAR, "--create", "--file", self.path("mod.jar"), "-C", classes("mod"), ".")
        return self.path("app.jar"), os.path.join(share, "gui.jar")

    def test_every_jar_of_the_class_path_is_analysed_and_copied(self):
        ext_jar = self.path("ext", "ext.jar")
        app, gui = self.build(ext_jar)
        out = self.path("dist", "App")
        result = harness.run(self.tool, ["create", "--name", "App", "--out", out, "--jar", app,
                                         "--files", gui + "=lib/", "--files",
                                         self.path("mod.jar"), "--runtime", JDK17],
                             timeout=900)
        self.assertEqual(result.code, 0, result)
        with open(os.path.join(out, "lib", "java", "release"), encoding="utf-8") as f:
            modules = [line for line in f if line.startswith("MODULES=")][0]
        for module in ["java.desktop", "java.logging", "java.sql"]:
            with self.subTest(module):
                self.assertIn(module, modules.split("=", 1)[1].strip('"\n').split(), modules)
        self.assertIn("launcher-kit: warning: jdeps cannot read 1 modular jar(s) as modules, "
                      "since they require modules that no jar here holds", result.stderr)
        self.assertIn("launcher-kit: warning: the Class-Path of app.jar names %s, an absolute "
                      "place: copied to lib/classpath_jar/ext.jar" % ext_jar, result.stderr)
        for rel in ["lib/classpath_jar/ext.jar", "lib/classpath_jar/ext2.jar", "lib/gui.jar",
                    "lib/gui-impl.jar"]:
            self.assertTrue(os.path.isfile(os.path.join(out, rel)), rel)
        # The installation stands alone: the places the manifests name are gone.
        shutil.rmtree(self.path("ext"))
        shutil.rmtree(self.path("share"))
        run = harness.run(os.path.join(out, "bin", "App"), [],
                          unset=("USEJREHOMEDIR", "JAVA_HOME", "DOLOG"))
        self.assertEqual(run.code, 0, run)
        self.assertIn("gui: java.awt.Point[x=1,y=2]\next: INFO java.sql.Types\nmain returns\n",
                      run.stdout)

    def test_class_path_entries_that_keep_the_archive_off(self):
        rows = [
            # name, warning
            ("the root", "the Class-Path of app.jar names ../, the installation's root: "
             "-useAppCds is turned off for this installation"),
            ("a directory", "the Class-Path of app.jar names data/, a directory "
             "(lib/data/): -useAppCds is turned off for this installation"),
        ]
        app, _ = self.build("../ data/")
        write(self.path("data", "a.properties"), "a=b")
        out = self.path("dist", "App")
        result = harness.run(self.tool, ["create", "--name", "App", "--out", out, "--jar", app])
        self.assertEqual(result.code, 0, result)
        for name, warning in rows:
            with self.subTest(name):
                self.assertIn("launcher-kit: warning: " + warning, result.stderr)
        self.assertTrue(os.path.isfile(os.path.join(out, "lib", "data", "a.properties")))


if __name__ == "__main__":
    harness.main()
