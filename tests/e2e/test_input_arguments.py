"""The JVM's input arguments behind the launcher are what the java command would list for the
same options: no hook options of ours among them (RuntimeMXBean, jcmd VM.command_line), so an
application that restarts itself through java with that list, as JOSM does, runs again."""

import os
import unittest

import harness
import launch_apps

HOOK_OPTIONS = {"vfprintf", "exit", "abort"}


def lines(out, prefix):
    return [line[len(prefix):] for line in out.splitlines() if line.startswith(prefix)]


@unittest.skipIf(harness.WINDOWS, "needs the real Java runtimes")
class InputArgumentsTest(harness.InstallTestCase):
    name = "Relaunch"

    def test_restart_through_java_with_the_input_arguments(self):
        launch_apps.install_app(self.install, "fixtures/relaunch")
        for home in launch_apps.runtimes():
            with self.subTest(runtime=home):
                r = self.install.run("-Xmx300m", "-Drelaunch.flag=a b",
                                     extra_env=launch_apps.runtime_env(home),
                                     unset=("JDK_JAVA_OPTIONS", "JAVA_TOOL_OPTIONS", "DOLOG"))
                self.assertEqual(r.code, 0, r)
                parent = lines(r.stdout, "Relaunch: parent input=")
                child = lines(r.stdout, "Relaunch: child input=")
                # The user's options and the launcher's own are there ...
                for option in ["-Xmx300m", "-Drelaunch.flag=a b", "-Djpackage.app-path=" +
                               self.install.exe]:
                    self.assertIn(option, parent, r)
                # ... and none of the hooks, which java would take for the main class.
                self.assertFalse(HOOK_OPTIONS & set(parent), r)
                self.assertIn("Relaunch: child runs", r.stdout, r)
                self.assertIn("Relaunch: java exit=0", r.stdout, r)
                self.assertEqual(child, parent, r)
                jcmd = lines(r.stdout, "Relaunch: jcmd jvm_args: ")
                if jcmd:
                    self.assertFalse(HOOK_OPTIONS & set(jcmd[0].split()), r)
                    self.assertEqual(jcmd[0].split(), " ".join(parent).split(), r)


if __name__ == "__main__":
    harness.main()
