"""Windows, with the stand-in JVM library: the options a modular start gives the VM. With
MAIN_MODULE the main module is the root (-Djdk.module.main, last, over a user's own), lib/mods
is the module path (absolute, a user's module path after it), sun.java.command names the
module, and no jar's manifest is read; without MAIN_MODULE a lib/mods has all its modules
resolved; the main class comes from JarHelper.loadModuleMainClass."""

import os
import unittest
import zipfile

import harness

APP_JAR_MANIFEST = ("Manifest-Version: 1.0\r\nMain-Class: demo.Demo\r\n"
                    "Add-Opens: java.base/java.lang\r\n\r\n")


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class MainModuleStandinTest(harness.InstallTestCase):
    name = "Mods"

    def setUp(self):
        super().setUp()
        self.home = harness.standin_home(self)
        self.options_file = os.path.join(self.home, "options.txt")
        self.mods = self.install.mkdir("lib/mods")

    def launch(self, *args, env_file=None, settings=None):
        if env_file is not None:
            self.install.write("config/Mods.env", env_file)
        return harness.run_on_standin(self.install, self.home, self.options_file, *args,
                                      settings=settings)

    def test_options_of_a_main_module(self):
        mods = harness.native_path(self.mods)
        cases = [
            # title, environment file, command line, JDK_JAVA_OPTIONS, expected options in order
            ("module alone", "set MAIN_MODULE b\r\n", ["x"], None,
             ["--module-path=" + mods, "-Djdk.module.main=b", "-Dsun.java.command=b x"]),
            ("module and class, a user's module path and root",
             "set MAIN_MODULE b/pb.Main  \r\n", ["-Djdk.module.main=a", "--module-path=C:\\mine"],
             "-p C:\\theirs",
             ["-Djdk.module.main=a", "--module-path=%s;C:\\theirs;C:\\mine" % mods,
              "-Djdk.module.main=b",
              "-Dsun.java.command=b/pb.Main -Djdk.module.main=a --module-path=C:\\mine"]),
        ]
        for title, env_file, args, java_options, expected in cases:
            with self.subTest(title):
                settings = {"JDK_JAVA_OPTIONS": java_options} if java_options else {}
                result = self.launch(*args, env_file=env_file, settings=settings)
                self.assertEqual(result.code, 0, result)
                self.assertIn("stand-in JVM: loadModuleMainClass(%s)\n" % env_file.split()[2],
                              result.stdout)
                self.assertIn("stand-in JVM: pb/Main.main with %d argument(s)" % len(args),
                              result.stdout)
                self.assertNotIn("getMainClass", result.stdout)
                options = harness.standin_options(self.options_file)
                picked = [o for o in options if o.startswith(
                    ("--module-path", "-Djdk.module.main", "-Dsun.java.command"))]
                self.assertEqual(picked, expected, options)
                self.assertNotIn("--add-modules=ALL-MODULE-PATH", options)

    def test_java_m_reads_no_jar_manifest(self):
        # An application jar whose Add-Opens java -jar honours; java -m reads no jar.
        with zipfile.ZipFile(self.install.path("lib", "Mods.jar"), "w") as jar:
            jar.writestr("META-INF/MANIFEST.MF", APP_JAR_MANIFEST)
        with open(os.path.join(self.home, "release"), "w", encoding="ascii") as f:
            f.write('JAVA_VERSION="17.0.9"\n')
        os.rmdir(self.mods)
        for title, env_file, manifest_read in [("class path", "# none\n", True),
                                               ("main module", "set MAIN_MODULE b\n", False)]:
            with self.subTest(title):
                result = self.launch(env_file=env_file)
                options = harness.standin_options(self.options_file)
                self.assertEqual(
                    "--add-opens=java.base/java.lang=ALL-UNNAMED" in options, manifest_read,
                    options)
                self.assertEqual(result.code, 0, result)

    def test_lib_mods_without_main_module_resolves_all_its_modules(self):
        result = self.launch("-doLog", "createJvm", env_file="# class path\n",
                             settings={"JDK_JAVA_OPTIONS": "--add-modules=java.sql"})
        self.assertEqual(result.code, 0, result)
        self.assertIn("stand-in JVM: demo/Demo.main", result.stdout)
        options = harness.standin_options(self.options_file)
        self.assertIn("--module-path=" + harness.native_path(self.mods), options)
        self.assertIn("--add-modules=ALL-MODULE-PATH", options)
        self.assertIn("--add-modules=java.sql", options)
        self.assertFalse([o for o in options if o.startswith("-Djdk.module.main")], options)
        # Without lib/mods nothing changes.
        os.rmdir(self.mods)
        result = self.launch()
        self.assertEqual(result.code, 0, result)
        options = harness.standin_options(self.options_file)
        self.assertFalse([o for o in options if "module-path" in o or "ALL-MODULE-PATH" in o],
                         options)


if __name__ == "__main__":
    harness.main()
