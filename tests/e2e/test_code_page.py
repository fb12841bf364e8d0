"""Windows: the application manifest makes UTF-8 the process's ANSI code page, so the
launcher's 8-bit calls carry text from outside code page 1252. An installation in a Cyrillic
directory, started with arguments in other scripts, hands Java every text intact: the jar path
given to getMainClass, the class path, main's arguments, and back out the exception's text;
and the launcher reads a variable naming a Cyrillic runtime home whole."""

import os
import shutil
import tempfile
import unittest

import harness

ROOT_NAME = "Приложение Ёж"
ARGS = ["Привет, мир", "日本語", "Ærø café", "𝄞 clef", "-doLog"]


@unittest.skipUnless(harness.WINDOWS, "the code page of the Windows launcher")
class Utf8CodePageTest(unittest.TestCase):
    def setUp(self):
        parent = tempfile.mkdtemp(prefix="launcher-e2e-")
        self.addCleanup(shutil.rmtree, parent, ignore_errors=True)
        self.install = harness.Install("Demo", root=os.path.join(parent, ROOT_NAME))
        self.install.write("lib/Demo.jar", b"PK\x05\x06" + bytes(18), "wb")
        # The runtime home, named in USEJREHOMEDIR, is outside code page 1252 too.
        self.home = os.path.join(parent, "Среда Java")
        os.makedirs(os.path.join(self.home, "bin", "server"))
        shutil.copy(harness.STANDIN_DLL, os.path.join(self.home, "bin", "server", "jvm.dll"))
        self.options_file = os.path.join(self.home, "options.txt")

    def run_launcher(self, *args, settings=None):
        return harness.run_on_standin(self.install, self.home, self.options_file, *args,
                                      settings=settings)

    def test_paths_and_arguments_reach_java_intact(self):
        result = self.run_launcher(*ARGS)
        out = result.stdout
        root = harness.native_path(self.install.root)
        self.assertIn("stand-in JVM: getMainClass(%s\\bin\\..\\lib\\Demo.jar, 1)\n" % root, out,
                      result)
        for i, arg in enumerate(ARGS):
            self.assertIn("stand-in JVM: arg[%d]=%s\n" % (i, arg), out)
        self.assertEqual(result.code, 0, result)
        class_path = [o for o in harness.standin_options(self.options_file)
                      if o.startswith("-Djava.class.path=")]
        self.assertEqual(len(class_path), 1, class_path)
        self.assertIn(root + "\\bin\\..\\lib\\Demo.jar", class_path[0])
        # The log file, written in the same code page, names the installation as it is.
        self.assertIn(root, self.install.log())

    def test_exception_text_comes_back_intact(self):
        result = self.run_launcher("x", settings={"STANDIN_JVM_MAIN_THROWS": "Сбой «ядра»"})
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        self.assertIn("java.lang.IllegalStateException: Сбой «ядра»\n", result.stdout)


if __name__ == "__main__":
    harness.main()
