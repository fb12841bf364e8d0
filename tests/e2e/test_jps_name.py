"""What `jps` says of an application behind the launcher: the jar's own path, without the
launcher's "bin/..", and main's arguments (without the launcher's options while they are
hidden)."""

import os
import subprocess
import unittest

import harness
import launch_apps


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class JpsNameTest(harness.InstallTestCase):
    name = "Demo"

    def jps(self, home):
        r = subprocess.run([os.path.join(home, "bin", "jps"), "-lm"], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120)
        return r.stdout.decode("utf-8", "replace")

    def test_jps_names_the_jar_and_the_arguments(self):
        launch_apps.install_app(self.install)
        jar = os.path.join(self.install.root, "lib", "Demo.jar")
        # arguments, hidden, what jps -lm shows after the pid
        cases = [
            (["given", "thread:600000"], False, jar + " given thread:600000"),
            (["-noXmxTest", "given", "-doLog", "createJvm", "thread:600000"], True,
             jar + " given thread:600000"),
        ]
        for home in launch_apps.runtimes():
            if not os.path.exists(os.path.join(home, "bin", "jps")):
                continue
            for args, hidden, expected in cases:
                with self.subTest(runtime=home, args=args):
                    env = dict(launch_apps.runtime_env(home))
                    if hidden:
                        env["HIDELAUNCHEROPTIONS"] = "true"
                    with harness.started(self.install.exe, args, extra_env=env) as proc:
                        # The worker keeps the JVM alive after main returned until it is killed.
                        out = harness.read_until(proc, "Demo: main returns")
                        self.assertIn("Demo: main returns", out)
                        listed = self.jps(home)
                        proc.kill()
                        proc.communicate()
                    self.assertIn("%d %s\n" % (proc.pid, expected), listed)


if __name__ == "__main__":
    harness.main()
