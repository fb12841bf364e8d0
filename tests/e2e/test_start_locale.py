"""The locale on Linux, with the real JVM: whatever LANG or LC_ALL name, an installation path
with non-ASCII letters reaches the JVM intact where that can be done, the log says what was set
(and only what was), and where LC_ALL forbids it the user is told what to do."""

import os
import subprocess
import unittest

import harness
import launch_apps
from harness import EXIT_FATAL

NON_ASCII = "Ünïcødé"
# No system has it: setlocale fails for it, as for en_US.UTF-8 forwarded to a minimal host.
MISSING = "xx_YY.UTF-8"
STARTED = "Demo: main returns\n"
ADVICE = "Set LC_ALL to a UTF-8 locale (LC_ALL=C.UTF-8) or unset it, then start again."


@unittest.skipIf(harness.WINDOWS, "the C library's locale")
class StartLocaleTest(unittest.TestCase):
    def install_under(self, dirname):
        root = harness.Install("Demo").root
        self.addCleanup(harness.shutil.rmtree, root, ignore_errors=True)
        install = harness.Install("Demo", root=os.path.join(root, dirname))
        launch_apps.install_app(install)
        return install

    def run_with(self, install, variables):
        env = {k: v for k, v in os.environ.items()
               if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE", "DOLOG"))}
        env.update(launch_apps.runtime_env())
        env.update(variables)
        proc = subprocess.run([install.exe, "-doLog", "createJvm"], env=env, cwd=install.root,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)
        return harness.Result(proc)

    def test_non_ascii_path_under_every_locale(self):
        if subprocess.run(["locale", "-a"], stdout=subprocess.PIPE).stdout.lower().find(
                b"c.utf") < 0:
            self.skipTest("no C.UTF-8 locale here")
        cases = [
            # environment, what the log says was set (None: nothing)
            ({"LANG": MISSING}, "LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, "
             "LC_MESSAGES"),
            ({"LANG": MISSING, "LC_CTYPE": "C.UTF-8"}, "LC_NUMERIC, LC_TIME"),
            ({"LC_ALL": MISSING}, "LC_ALL set to C.UTF-8"),
            ({"LANG": "C.UTF-8", "LC_MESSAGES": MISSING}, "LC_MESSAGES set to C.UTF-8"),
            ({"LANG": "C"}, "LC_CTYPE set to C.UTF-8"),
            ({}, "LC_CTYPE set to C.UTF-8"),
            # Controls: a locale that is there is kept.
            ({"LANG": "C.UTF-8"}, None),
            ({"LC_ALL": "C.UTF-8", "LANG": MISSING}, None),
        ]
        install = self.install_under(NON_ASCII)
        for variables, said in cases:
            with self.subTest(**variables):
                r = self.run_with(install, variables)
                self.assertEqual(r.code, 0, r)
                self.assertIn(STARTED, r.stdout)
                props, _ = launch_apps.demo_lines(r)
                self.assertIn("/%s/bin/../lib/Demo.jar" % NON_ASCII,
                              props["java.class.path"])
                log = install.log()
                if said:
                    self.assertIn(said, log)
                else:
                    self.assertNotIn("set to C.UTF-8", log)

    def test_lc_all_c_with_a_non_ascii_path_says_what_to_do(self):
        cases = [
            # directory, exit code, on the console
            (NON_ASCII, EXIT_FATAL, ADVICE),
            # Control: an ASCII path starts under LC_ALL=C.
            ("plain", 0, STARTED),
        ]
        for dirname, code, expected in cases:
            with self.subTest(dirname):
                install = self.install_under(dirname)
                r = self.run_with(install, {"LC_ALL": "C", "LANG": "C.UTF-8"})
                self.assertEqual(r.code, code, r)
                self.assertIn(expected, r.stdout)
                self.assertNotIn("Cannot find class", r.stdout)
                if code == EXIT_FATAL:
                    self.assertIn("LC_ALL=C", r.stdout)
                    self.assertIn(os.path.join(install.root, "bin"), r.stdout)
                    self.assertIn(ADVICE, install.log())


if __name__ == "__main__":
    harness.main()
