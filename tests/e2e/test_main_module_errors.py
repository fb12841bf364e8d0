"""The failures of a modular start, one table: each row sets up the installation, runs java
with the same modules and options, and checks that the launcher ends with java's own words
on its console and in its log, with exit code -1 (255), or starts as java does."""

import os
import shutil
import subprocess
import unittest

import harness
import launch_apps
import modular_apps

JAVA = os.path.join(launch_apps.JDK_HOME, "bin", "java")
SPLIT = "java.lang.LayerInstantiationException: Package pa in both module "

# title, MAIN_MODULE (None: no line), split module in lib/mods, JDK_JAVA_OPTIONS,
# launcher arguments, java's options and application, expected text, exit code
ROWS = [
    ("a main module that does not exist", "nosuch", False, None, [], ["-m", "nosuch"],
     "java.lang.module.FindException: Module nosuch not found", harness.EXIT_FATAL),
    ("a module without a main class, none given", "a", False, None, [], ["-m", "a"],
     "module a does not have a ModuleMainClass attribute, use -m <module>/<main-class>",
     harness.EXIT_FATAL),
    ("a main class the module lacks", "b/pb.Nope", False, None, [], ["-m", "b/pb.Nope"],
     "Error: Could not find or load main class pb.Nope in module b", harness.EXIT_FATAL),
    ("two modules with one package, one added", "b", True, "--add-modules c", [],
     ["--add-modules", "c", "-m", "b"], SPLIT, harness.EXIT_FATAL),
    ("two modules with one package, a class-path start resolves lib/mods", None, True, None,
     [], ["--add-modules", "ALL-MODULE-PATH", "-jar", launch_apps.jar("Demo")], SPLIT,
     harness.EXIT_FATAL),
    ("-m in JDK_JAVA_OPTIONS", "b", False, "-m b", [], ["-m", "b"],
     "Option -m is not allowed in environment variable JDK_JAVA_OPTIONS", harness.EXIT_FATAL),
    ("--module in JDK_JAVA_OPTIONS", "b", False, "--module=b", [], ["-m", "b"],
     "Option --module=b is not allowed in environment variable JDK_JAVA_OPTIONS",
     harness.EXIT_FATAL),
    ("a user's jdk.module.main gives way to the main module", "b", False, None,
     ["-Djdk.module.main=a"], ["-Djdk.module.main=a", "-m", "b"], "module=b\n", 0),
    ("a split package that nothing resolves is no failure", "b", True, None, [], ["-m", "b"],
     "module=b\n", 0),
]


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class MainModuleErrorTest(modular_apps.ModularAppCase):

    def test_rows(self):
        for title, module, split, java_options, args, java_args, expected, code in ROWS:
            with self.subTest(title):
                self.install.cleanup()
                self.install = harness.Install(self.name)
                self.app.install(self.install, module)
                if module is None:
                    launch_apps.install_app(self.install)
                if split:
                    shutil.copy(self.app.split_jar, self.install.path("lib", "mods"))
                env = {"JDK_JAVA_OPTIONS": java_options} if java_options else {}
                java = subprocess.run([JAVA, "-p", self.install.path("lib", "mods")] + java_args,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      env=dict(os.environ, **env), timeout=120)
                self.assertIn(expected, java.stdout.decode(), "java says otherwise")
                self.assertEqual(java.returncode, 1 if code else 0)
                env.update(launch_apps.runtime_env())
                result = self.install.run(*(args + ["-doLog"]), extra_env=env)
                self.assertEqual(result.code, code, result)
                self.assertIn(expected, result.stdout)
                if code:
                    self.assertIn(expected, self.install.log())


if __name__ == "__main__":
    harness.main()
