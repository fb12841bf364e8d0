"""A JavaFX application laid out by launcher-kit create from Debian's OpenJFX, on JDK 17: an
Application subclass with main and one without, as a class-path application
(--jar --module-path /usr/share/openjfx/lib) and as a module (--module), with the JavaFX
modules in lib/mods and linked into the runtime. Under Xvfb its stage shows (the screenshot's
pixels are the scene's colour), JavaFX is loaded as named modules (no "Unsupported JavaFX
configuration"), and its native libraries come from the installation (beside the jars in
lib/mods, or in lib/libs_amd64 for linked modules)."""

import os
import shutil
import tempfile
import unittest

import harness
import test_kit
from test_kit_layout import JAR, JAVAC, JDK17, JDK25, release_modules, sh, write
from test_splash_display import screenshot, x_geometry

OPENJFX = "/usr/share/openjfx/lib"
JNI_DIR = "/usr/lib/x86_64-linux-gnu/jni"

# A stage of one colour; it says which module JavaFX came from, then ends itself once the test
# has had time to look at it.
NO_MAIN = r"""
package fxapp;

import javafx.animation.PauseTransition;
import javafx.application.Application;
import javafx.application.Platform;
import javafx.scene.Scene;
import javafx.scene.layout.Pane;
import javafx.scene.paint.Color;
import javafx.stage.Stage;
import javafx.util.Duration;

public class NoMain extends Application {
    @Override
    public void start(Stage stage) {
        stage.setTitle("FxKit " + getClass().getSimpleName());
        stage.setScene(new Scene(new Pane(), 320, 200, Color.rgb(200, 30, 40)));
        stage.setX(100);
        stage.setY(100);
        stage.show();
        System.out.println("shown by " + Application.class.getModule().getName() + ", app in "
                + getClass().getModule());
        PauseTransition pause = new PauseTransition(Duration.seconds(8));
        pause.setOnFinished(e -> Platform.exit());
        pause.play();
    }
}
"""
WITH_MAIN = r"""
package fxapp;

public class WithMain extends NoMain {
    public static void main(String[] args) {
        launch(args);
    }
}
"""
MODULE_INFO = "module fxmod { requires javafx.controls; exports fxapp to javafx.graphics; }\n"


def build(root):
    """fx.jar (class path, Main-Class given per row) and fxmods/fxmod.jar."""
    src = os.path.join(root, "src")
    write(os.path.join(src, "fxapp", "NoMain.java"), NO_MAIN)
    write(os.path.join(src, "fxapp", "WithMain.java"), WITH_MAIN)
    write(os.path.join(src, "module-info.java"), MODULE_INFO)
    sources = [os.path.join(src, "fxapp", n) for n in ("NoMain.java", "WithMain.java")]
    sh(JAVAC, "-p", OPENJFX, "--add-modules", "javafx.controls", "-d",
       os.path.join(root, "cp"), *sources)
    sh(JAVAC, "-p", OPENJFX, "-d", os.path.join(root, "mod"),
       os.path.join(src, "module-info.java"), *sources)
    jars = {}
    for main in ("NoMain", "WithMain"):
        jars[main] = os.path.join(root, main + ".jar")
        sh(JAR, "--create", "--file", jars[main], "--main-class", "fxapp." + main, "-C",
           os.path.join(root, "cp"), ".")
    os.makedirs(os.path.join(root, "fxmods"))
    sh(JAR, "--create", "--file", os.path.join(root, "fxmods", "fxmod.jar"), "-C",
       os.path.join(root, "mod"), ".")
    return jars, os.path.join(root, "fxmods")


@unittest.skipIf(harness.WINDOWS, "Debian's OpenJFX on the Linux launcher")
@unittest.skipUnless(os.path.isdir(OPENJFX) and os.path.isdir(JNI_DIR),
                     "needs libopenjfx-java and libopenjfx-jni")
class KitJavaFxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="launcher-kit-fx-")
        cls.tool = test_kit.make_kit(os.path.join(cls.root, "kit"))
        cls.jars, cls.fxmods = build(cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_stage_shows_from_the_installation(self):
        rows = [
            # name, main class, create's options, linked
            ("class path, with main, lib/mods",
             "WithMain", ["--jar", self.jars["WithMain"], "--module-path", OPENJFX], False),
            ("class path, without main, linked",
             "NoMain", ["--jar", self.jars["NoMain"], "--module-path", OPENJFX, "--runtime",
                        JDK17], True),
            ("module, without main, lib/mods",
             "NoMain", ["--module", "fxmod/fxapp.NoMain", "--module-path",
                        self.fxmods + os.pathsep + OPENJFX], False),
            ("module, with main, linked",
             "WithMain", ["--module", "fxmod/fxapp.WithMain", "--module-path",
                          self.fxmods + os.pathsep + OPENJFX, "--runtime", JDK17], True),
        ]
        for name, main, options, linked in rows:
            with self.subTest(name):
                out = os.path.join(self.root, name.replace(", ", "-").replace(" ", "-")
                                   .replace("/", "-"), "FxKit")
                result = harness.run(self.tool, ["create", "--name", "FxKit", "--out", out] +
                                     options, timeout=900)
                self.assertEqual(result.code, 0, result)
                self.assertEqual(result.stderr, "")
                mods = os.path.join(out, "lib", "mods")
                # The class-path application uses javafx.graphics alone; the module requires
                # javafx.controls.
                fx = {"javafx.base", "javafx.graphics"}
                if "--module" in options:
                    fx |= {"javafx.controls", "fxmod"}
                if linked:
                    self.assertFalse(os.path.exists(mods))
                    self.assertTrue(fx <= set(release_modules(out)), release_modules(out))
                else:
                    self.assertTrue({m + ".jar" for m in fx} <= set(os.listdir(mods)),
                                    os.listdir(mods))
                    # What the application does not require stays out.
                    self.assertNotIn("javafx.web.jar", os.listdir(mods))
                # Beside the jars in lib/mods, where JavaFX looks first; for a linked JavaFX
                # (a jrt: class) on the library path, where the launcher puts lib/libs_amd64
                # first.
                natives = os.path.join(out, "lib", "libs_amd64" if linked else "mods")
                for library in ("libglass.so", "libglassgtk3.so", "libprism_sw.so",
                                "libprism_es2.so", "libjavafx_font.so"):
                    self.assertTrue(os.path.isfile(os.path.join(natives, library)), library)
                env = {"JDK_JAVA_OPTIONS": "-Djavafx.verbose=true"}
                if not linked:
                    env["USEJREHOMEDIR"] = JDK17
                with harness.started(os.path.join(out, "bin", "FxKit"), [],
                                     extra_env=env, display=True) as proc:
                    title = "^FxKit %s$" % main
                    windows = harness.wait_for(lambda: harness.x_windows("--name", title), 90)
                    self.assertTrue(windows, "no JavaFX stage")
                    # Until its scene is drawn.
                    x, y, width, height = x_geometry(windows[0])
                    centre = lambda: screenshot("kit_javafx_%s" % main)(
                        x + width // 2, y + height // 2)
                    colour = harness.wait_for(lambda: centre() == (200, 30, 40) and centre(),
                                              30, 0.5)
                    self.assertEqual(colour, (200, 30, 40))
                    run = harness.finish(proc, timeout=120)
                self.assertEqual(run.code, 0, run)
                self.assertNotIn("Unsupported JavaFX configuration", run.stdout + run.stderr)
                self.assertIn("shown by javafx.graphics, app in %s" %
                              ("module fxmod" if "--module" in options else "unnamed module"),
                              run.stdout)
                # javafx.verbose names each library JavaFX loads and where it found it.
                loaded = [line.split()[1] for line in run.stderr.splitlines()
                          if line.startswith("Loaded ") and "libglass.so" in line]
                self.assertEqual([os.path.realpath(p) for p in loaded],
                                 [os.path.join(os.path.realpath(natives), "libglass.so")], run)

    @unittest.skipUnless(os.path.isdir(JDK25), "needs JDK 25")
    def test_a_runtime_newer_than_javafx_warns(self):
        out = os.path.join(self.root, "jdk25", "FxKit")
        result = harness.run(self.tool, ["create", "--name", "FxKit", "--out", out, "--jar",
                                         self.jars["WithMain"], "--module-path", OPENJFX,
                                         "--runtime", JDK25, "--app-modules", "mods"],
                             timeout=900)
        self.assertEqual(result.code, 0, result)
        # The version is Debian's package's, from javafx.properties beside the jars.
        self.assertRegex(result.stderr,
                         r"^launcher-kit: warning: JavaFX 11\.[^ ]+ is made for older JDKs "
                         r"\(Debian's OpenJFX 11 for JDK 11 to 17\): on the JDK 25 runtime it "
                         r"starts, but the JVM warns that javafx\.graphics calls System::load \(a "
                         r"restricted method\) and says a future release will refuse it; use a "
                         r"JDK 17 runtime, or a JavaFX made for JDK 25\n$")


if __name__ == "__main__":
    harness.main()
