"""A modular application (MAIN_MODULE in the environment file) starts as java -p ... -m starts
it, on every runtime here: from lib/mods and linked into a private runtime by jlink, with the
descriptor's main class or one named; the same arguments, sun.java.command, jdk.module.main,
jdk.module.main.class and module of the main class as java prints."""

import os
import shutil
import subprocess
import unittest
import zipfile

import harness
import launch_apps
import modular_apps
from modular_apps import compared_lines

ARGS = ["x", "two words", "-Dnot.for.the.vm=1"]


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class MainModuleTest(modular_apps.ModularAppCase):

    def java(self, java, what, module_path=None):
        command = [java] + (["-p", module_path] if module_path else []) + ["-m", what] + ARGS
        proc = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout.decode()

    def test_from_lib_mods_as_java_m(self):
        for what in ("b", "b/pb.Main", "b/pb.Other"):
            self.install.cleanup()
            self.install = harness.Install(self.name)
            self.app.install(self.install, what)
            for home in launch_apps.runtimes():
                with self.subTest(main_module=what, runtime=home):
                    expected = self.java(os.path.join(home, "bin", "java"), what, self.app.mods)
                    result = self.install.run(*ARGS, extra_env=launch_apps.runtime_env(home))
                    self.assertEqual(result.code, 0, result)
                    self.assertEqual(compared_lines(result.stdout), compared_lines(expected))
                    self.assertIn("module=b\n" if what != "b/pb.Other" else "other=b\n",
                                  result.stdout)
                    # The installation's lib/mods, absolute, as the JVM shows it back.
                    if what != "b/pb.Other":
                        self.assertIn("path=%s\n" % self.install.path("lib", "mods"),
                                      result.stdout)

    def test_linked_into_the_private_runtime(self):
        # A linked application has no lib/mods: the main module is all the launcher passes.
        self.app.install(self.install, "b", mods=False)
        for home in launch_apps.runtimes():
            with self.subTest(runtime=home):
                runtime = self.install.path("lib", "java")
                shutil.rmtree(runtime, ignore_errors=True)
                modular_apps.jlink(home, self.app.mods, runtime)
                expected = self.java(os.path.join(runtime, "bin", "java"), "b")
                result = self.install.run(*ARGS, unset=["USEJREHOMEDIR", "JAVA_HOME"])
                self.assertEqual(result.code, 0, result)
                self.assertEqual(compared_lines(result.stdout), compared_lines(expected))
                self.assertIn("module=b\n", result.stdout)
                self.assertIn("sun.java.command=b x two words -Dnot.for.the.vm=1\n",
                              result.stdout)

    def test_no_splash_from_a_jar_manifest(self):
        # java -m reads no jar: a SplashScreen-Image of lib/<Name>.jar is for class-path starts.
        self.app.install(self.install, None)
        with zipfile.ZipFile(self.install.path("lib", "Mods.jar"), "w") as jar:
            jar.writestr("META-INF/MANIFEST.MF",
                         "Manifest-Version: 1.0\r\nSplashScreen-Image: s.png\r\n\r\n")
            jar.writestr("s.png", b"not read")
        entry = "Splash bitmap: %s!/s.png" % os.path.join(self.install.bin, "..", "lib", "Mods.jar")
        for main_module, chosen in ((None, True), ("b", False)):
            with self.subTest(main_module=main_module):
                if main_module:
                    self.install.write("config/Mods.env", "set MAIN_MODULE b\n")
                self.install.run("-doLog", "splashScreen", extra_env=launch_apps.runtime_env(),
                                 unset=["DISPLAY"])
                self.assertEqual(entry in self.install.log(), chosen, self.install.log())

    def test_main_module_only_from_the_environment_file(self):
        # A MAIN_MODULE of the user's environment does not make a class-path start modular,
        # and the file's value is not handed on to the application's environment.
        launch_apps.install_app(self.install)
        result = self.install.run(extra_env=dict(launch_apps.runtime_env(), MAIN_MODULE="b"))
        self.assertEqual(result.code, 0, result)
        self.assertIn("Demo: main returns", result.stdout)
        self.app.install(self.install, "b")
        result = self.install.run(extra_env=launch_apps.runtime_env(), unset=["MAIN_MODULE"])
        self.assertEqual(result.code, 0, result)
        self.assertIn("module=b\n", result.stdout)
        self.assertIn("env=null\n", result.stdout)


if __name__ == "__main__":
    harness.main()
