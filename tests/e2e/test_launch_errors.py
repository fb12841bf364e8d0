"""Every way the start of an application can fail ends with its own message on the console
and exit code -1, as one table of installation fixtures."""

import os
import unittest
import zipfile

import harness
import launch_apps

HELPER_MISSING = "Cannot find class com/veltronics/common/utils/jar/JarHelper"

# name, application jar (None: none), helper jar (None: none), expected message
JVM_CASES = [
    ("no helper class", "Demo", None, HELPER_MISSING),
    ("helper without getMainClass", "Demo", "fixtures/oldhelper",
     "Cannot find JarHelper.getMainClass (JarHelper out of date?)"),
    ("jar without Main-Class", "fixtures/nomainclass", "jarhelper",
     "Cannot read Main-Class from Manifest"),
    ("no application jar", None, "jarhelper", "Cannot read Main-Class from Manifest"),
    ("Main-Class that does not exist", "fixtures/missingclass", "jarhelper",
     "Error loading main class: does/not/Exist\njava.lang.NoClassDefFoundError: does/not/Exist"),
    ("main class without main", "fixtures/nomain", "jarhelper", "Cannot find main method"),
    # The name beyond the BMP is two sequences in JNI's modified UTF-8: shown as one letter.
    ("non-ASCII Main-Class that does not exist", "manifest:does.not.Ex\U0001D4B3ist",
     "jarhelper", "Error loading main class: does/not/Ex\U0001D4B3ist\n"
     "java.lang.NoClassDefFoundError: does/not/Ex\U0001D4B3ist"),
]


class LaunchErrorTest(unittest.TestCase):
    def make_install(self, app, helper):
        install = harness.Install("Tool")
        self.addCleanup(install.cleanup)
        if app and app.startswith("manifest:"):
            # A jar that holds nothing but a manifest naming this Main-Class.
            launch_apps.install_app(install, app="fixtures/nomainclass", helper=helper)
            main_class = app[len("manifest:"):]
            manifest = "Manifest-Version: 1.0\r\nMain-Class: %s\r\n\r\n" % main_class
            with zipfile.ZipFile(install.path("lib", "Tool.jar"), "w") as jar:
                jar.writestr("META-INF/MANIFEST.MF", manifest.encode("utf-8"))
        elif app:
            launch_apps.install_app(install, app=app, helper=helper)
        elif helper:
            with open(launch_apps.jar(helper), "rb") as f:
                install.write("lib/jarhelper.jar", f.read(), "wb")
        return install

    def assert_fatal(self, result, message):
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        self.assertIn(message + "\n", result.stdout)
        self.assertNotIn("Destroying JVM", result.stdout)

    @unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
    def test_fatal_errors_on_the_way_to_main(self):
        for name, app, helper, message in JVM_CASES:
            with self.subTest(name):
                install = self.make_install(app, helper)
                result = install.run("-doLog", "logJLogger",
                                     extra_env=launch_apps.runtime_env())
                self.assert_fatal(result, message)

    def test_no_runtime_anywhere(self):
        install = self.make_install("Demo", "jarhelper")
        # Wine's own PATH holds no runtime; on Linux only the system directories are left.
        extra = {} if harness.WINDOWS else {"PATH": "/usr/bin:/bin"}
        result = install.run(extra_env=extra, unset=("USEJREHOMEDIR", "JAVA_HOME"))
        self.assert_fatal(result, "Cannot load %s (path set?)" % harness.JVM_LIBRARY)

    @unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
    def test_the_log_names_the_jar_that_was_read(self):
        install = self.make_install("fixtures/nomainclass", "jarhelper")
        result = install.run(extra_env=launch_apps.runtime_env())
        self.assert_fatal(result, "Cannot read Main-Class from Manifest")
        jar = os.path.join(install.bin, "..", "lib", "Tool.jar")
        self.assertIn("Application jar: %s\n" % jar, result.stdout)


if __name__ == "__main__":
    harness.main()
