"""JavaFX applications on a real display, with Debian's OpenJFX in lib/mods and its native
libraries beside the jars: an Application subclass with and without a main method, from the
class path and as a main module, starts as under java (through JavaFX's own launcher), its
stage shows (screenshot checked by colour), JavaFX loads as named modules (no "Unsupported
JavaFX configuration" warning), and a splash goes once the stage shows. OpenJFX 11 is made for
JDK 11 to 17, and the test runs it on JDK 17 (JDK 25 starts it too, with its warnings about a
restricted method on the console, which the output comparisons here do not expect)."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import WINDOWS

if not WINDOWS:
    import launch_apps
    from test_splash_display import bmp_file, screenshot, splash_windows, x_geometry

FX_LIB = "/usr/share/openjfx/lib"
FX_JNI = "/usr/lib/x86_64-linux-gnu/jni"
FX_MODULES = ("javafx.base", "javafx.graphics", "javafx.controls")
STAGE_COLOR = (200, 40, 160)

NO_MAIN = """package fxp;
import javafx.application.Application;
import javafx.application.Platform;
import javafx.scene.Scene;
import javafx.scene.layout.Pane;
import javafx.scene.paint.Color;
import javafx.stage.Stage;
public class NoMain extends Application {
    @Override public void start(Stage stage) {
        stage.setTitle("FxProbe");
        stage.setScene(new Scene(new Pane(), 320, 240, Color.rgb(200, 40, 160)));
        stage.setOnShown(e -> System.out.println("fx shown " + getClass().getName()
                + " in " + getClass().getModule().getName() + " javafx in "
                + Application.class.getModule().getName() + " params=" + getParameters().getRaw()));
        stage.show();
        long after = Long.getLong("fx.close.after", 0);
        Thread closer = new Thread(() -> {
            try { Thread.sleep(after); } catch (InterruptedException e) { return; }
            Platform.runLater(Platform::exit);
        });
        closer.setDaemon(true);
        closer.start();
    }
}
"""
WITH_MAIN = """package fxp;
public class WithMain extends NoMain {
    public static void main(String[] args) {
        System.out.println("own main " + String.join("|", args));
        launch(args);
    }
}
"""


def runtime():
    """A JDK 17 here, the newest that Debian's OpenJFX 11 is made for; None when there is none."""
    for home in launch_apps.runtimes():
        with open(os.path.join(home, "release"), encoding="utf-8") as f:
            if 'JAVA_VERSION="17' in f.read():
                return home
    return None


def javafx_missing():
    if WINDOWS:
        return "JavaFX for Windows is not here; the stand-in JVM has no JavaFX"
    if not all(os.path.exists(os.path.join(FX_LIB, m + ".jar")) for m in FX_MODULES):
        return "Debian's OpenJFX (libopenjfx-java) is not installed"
    if not runtime():
        return "no JDK 17, the newest that Debian's OpenJFX 11 is made for"
    return None


@unittest.skipIf(javafx_missing(), javafx_missing())
class JavaFxTest(harness.InstallTestCase):
    name = "Fx"

    @classmethod
    def setUpClass(cls):
        cls.home = runtime()
        cls.root = tempfile.mkdtemp(prefix="launcher-javafx-")
        src = os.path.join(cls.root, "src")
        os.makedirs(os.path.join(src, "fxp"))
        # A plain main class whose jar names the JavaFX application: java -jar starts that.
        plain = ("package fxp;\npublic class Plain {\n    public static void main(String[] a) {\n"
                 "        System.out.println(\"own plain main\");\n    }\n}\n")
        for name, text in (("fxp/NoMain.java", NO_MAIN), ("fxp/WithMain.java", WITH_MAIN),
                           ("fxp/Plain.java", plain),
                           ("module-info.java",
                            "module fxm { requires javafx.controls; exports fxp; }\n")):
            with open(os.path.join(src, name), "w", encoding="utf-8") as f:
                f.write(text)
        javac = os.path.join(cls.home, "bin", "javac")
        jar = os.path.join(cls.home, "bin", "jar")
        sources = [os.path.join(src, "fxp", n)
                   for n in ("NoMain.java", "WithMain.java", "Plain.java")]
        classes = os.path.join(cls.root, "classes")
        modular = os.path.join(cls.root, "modular")
        subprocess.run([javac, "-p", FX_LIB, "--add-modules", "javafx.controls", "-d", classes]
                       + sources, check=True, timeout=300)
        subprocess.run([javac, "-p", FX_LIB, "-d", modular,
                        os.path.join(src, "module-info.java")] + sources, check=True, timeout=300)
        cls.jars = {}
        for key, main, tree in (("NoMain", "fxp.NoMain", classes),
                                ("WithMain", "fxp.WithMain", classes),
                                ("fxm", "fxp.NoMain", modular)):
            cls.jars[key] = os.path.join(cls.root, key + ".jar")
            subprocess.run([jar, "--create", "--file", cls.jars[key], "--main-class", main,
                            "-C", tree, "."], check=True, timeout=300)
        manifest = os.path.join(cls.root, "named.mf")
        with open(manifest, "w", encoding="utf-8") as f:
            f.write("Main-Class: fxp.Plain\nJavaFX-Application-Class: fxp.NoMain\n")
        cls.jars["Named"] = os.path.join(cls.root, "Named.jar")
        subprocess.run([jar, "--create", "--file", cls.jars["Named"], "--manifest", manifest,
                        "-C", classes, "."], check=True, timeout=300)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def lay_out(self, main_jar=None, main_module=None):
        """lib/mods with JavaFX's jars and native libraries beside them (where JavaFX looks
        first, by its jar's directory), and the application on the class path or in lib/mods."""
        self.install.cleanup()
        self.install = harness.Install(self.name)
        mods = self.install.mkdir("lib/mods")
        for module in FX_MODULES:
            shutil.copy(os.path.join(FX_LIB, module + ".jar"), mods)
        for library in glob.glob(os.path.join(FX_JNI, "lib*.so")):
            if os.path.basename(library).startswith(
                    ("libglass", "libprism", "libjavafx", "libdecora")):
                shutil.copy(library, mods)
        shutil.copy(launch_apps.jar("jarhelper"), self.install.path("lib"))
        if main_jar:
            shutil.copy(self.jars[main_jar], self.install.path("lib", "Fx.jar"))
        if main_module:
            shutil.copy(self.jars["fxm"], mods)
            self.install.write("config/Fx.env", "set MAIN_MODULE %s\n" % main_module)

    def start(self, *args, close_after=5000, **kw):
        env = dict(launch_apps.runtime_env(self.home))
        # A JVM option alone: main's arguments stay the same as java's.
        env["JDK_JAVA_OPTIONS"] = "-Djavafx.verbose=true -Dfx.close.after=%d" % close_after
        return harness.started(self.install.exe, list(args), extra_env=env, **kw)

    def java(self, *what):
        env = dict(os.environ, JDK_JAVA_OPTIONS="-Dfx.close.after=500")
        proc = subprocess.run([os.path.join(self.home, "bin", "java"), "-p",
                               self.install.path("lib", "mods")] + list(what),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                              timeout=120)
        return proc.stdout.decode()

    def assert_stage_shows(self, proc, title):
        shown = harness.read_until(proc, "fx shown", 90)
        self.assertIn("fx shown", shown)
        window = harness.wait_for(lambda: harness.x_windows("--name", "^FxProbe$"), 30)
        self.assertTrue(window, "no stage window")
        x, y, width, height = x_geometry(window[0])

        def centre():
            # xwd fails now and then while windows come and go: the next poll takes another.
            try:
                return screenshot("javafx_" + title)(x + width // 2, y + height // 2)
            except subprocess.CalledProcessError:
                return None
        self.assertEqual(harness.wait_for(lambda: centre() == STAGE_COLOR, 30) and centre(),
                         STAGE_COLOR)
        return shown

    def test_application_subclass_starts_as_under_java(self):
        rows = [
            # title, class-path jar, MAIN_MODULE, java's way to start the same
            ("class path, no main", "NoMain", None,
             ["--add-modules", "ALL-MODULE-PATH", "-jar"]),
            ("class path, with main", "WithMain", None,
             ["--add-modules", "ALL-MODULE-PATH", "-jar"]),
            ("class path, JavaFX-Application-Class", "Named", None,
             ["--add-modules", "ALL-MODULE-PATH", "-jar"]),
            ("main module, no main", None, "fxm", ["-m", "fxm"]),
            ("main module, with main", None, "fxm/fxp.WithMain", ["-m", "fxm/fxp.WithMain"]),
        ]
        for title, main_jar, main_module, java_way in rows:
            with self.subTest(title):
                self.lay_out(main_jar, main_module)
                with self.start("one", "two words") as proc:
                    shown = self.assert_stage_shows(proc, title.replace(", ", "_").replace(" ", "_"))
                    result = harness.finish(proc, 120)
                self.assertEqual(result.code, 0, result)
                out = shown + result.stdout
                if java_way[-1] == "-jar":
                    java_way = java_way + [self.install.path("lib", "Fx.jar")]
                expected = self.java(*(java_way + ["one", "two words"]))
                wanted = [l for l in expected.splitlines() if l.startswith(("fx shown", "own"))]
                self.assertTrue(wanted, expected)
                self.assertEqual([l for l in out.splitlines()
                                  if l.startswith(("fx shown", "own"))], wanted)
                self.assertIn("javafx in javafx.graphics", out)
                self.assertNotIn("Unsupported JavaFX configuration", out + result.stderr)
                # JavaFX found its libraries beside its jars (its verbose lines go to stderr).
                self.assertIn("Loaded %s/./libglass.so from relative path"
                              % self.install.path("lib", "mods"), result.stderr)

    def test_javafx_on_the_class_path(self):
        # Without main it is java's "missing"; with main it runs that main, as it did before the
        # launcher knew JavaFX (java refuses both), and JavaFX warns of its unnamed module.
        missing = ("Error: JavaFX runtime components are missing, and are required to run this "
                   "application")
        for main_jar in ("NoMain", "WithMain"):
            with self.subTest(main_jar):
                self.lay_out(main_jar)
                shutil.move(self.install.path("lib", "mods"), self.install.path("lib", "fx_jar"))
                java = subprocess.run(
                    [os.path.join(self.home, "bin", "java"), "-cp", os.pathsep.join(
                        [self.install.path("lib", "Fx.jar"),
                         self.install.path("lib", "fx_jar", "*")]), "fxp." + main_jar],
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
                self.assertIn(missing, java.stdout.decode())
                env = dict(launch_apps.runtime_env(self.home),
                           JDK_JAVA_OPTIONS="-Dfx.close.after=500")
                # No display for the refusal: the Error dialog would wait for its OK.
                r = self.install.run(extra_env=env, unset=["DISPLAY"] if main_jar == "NoMain"
                                     else [])
                if main_jar == "NoMain":
                    self.assertEqual(r.code, harness.EXIT_FATAL, r)
                    self.assertIn(missing, r.stdout)
                else:
                    self.assertEqual(r.code, 0, r)
                    self.assertIn("own main \n", r.stdout)
                    self.assertIn("javafx in null", r.stdout)

    def test_splash_goes_at_the_stage(self):
        self.lay_out("NoMain")
        self.install.write("lib/Fx.bmp", bmp_file(), "wb")
        with self.start(close_after=10000) as proc:
            self.assertTrue(harness.wait_for(splash_windows, 60), "no splash window appeared")
            self.assert_stage_shows(proc, "with_splash")
            self.assertTrue(harness.wait_for(lambda: not splash_windows(), 30),
                            "the splash stayed after the stage showed")
            # Taken down by the watcher while the stage is still up, not by the end.
            self.assertTrue(harness.x_windows("--name", "^FxProbe$"))
            result = harness.finish(proc, 120)
        self.assertEqual(result.code, 0, result)


if __name__ == "__main__":
    harness.main()
