"""Windows, with the stand-in JVM library, in an installation whose path is outside code page
1252: the launcher reads the application jar's manifest itself and hands the JVM what java -jar
would (the module options, native access from Java 22, the helper jar as the agent, whose
Launcher-Agent-Class starts before main), and sets sun.java.command and jpackage.app-path. A jar
without those attributes, and an older runtime, are the controls."""

import io
import os
import shutil
import tempfile
import unittest
import zipfile

import harness
import launch_apps

ROOT_NAME = "Приложение Ёж"
ATTRIBUTES = ("Add-Opens: java.base/java.lang java.desktop/sun.awt\r\n"
              "Add-Exports: java.base/sun.nio.ch\r\n"
              "Enable-Native-Access: ALL-UNNAMED\r\n"
              "Launcher-Agent-Class: demo.Agent\r\n")
MANIFEST_OPTIONS = ["--add-opens=java.base/java.lang=ALL-UNNAMED",
                    "--add-opens=java.desktop/sun.awt=ALL-UNNAMED",
                    "--add-exports=java.base/sun.nio.ch=ALL-UNNAMED",
                    "--enable-native-access=ALL-UNNAMED"]


def wrapped(header):
    """A header in lines of 72 bytes, as jar tools write it."""
    out, at, width = "", 0, 72
    while at < len(header):
        out += ("\r\n " if at else "") + header[at:at + width]
        at, width = at + width, 71
    return out + "\r\n"


def jar_with(attributes):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("META-INF/MANIFEST.MF",
                   "Manifest-Version: 1.0\r\nMain-Class: demo.Demo\r\n" + attributes + "\r\n")
        z.writestr("demo/Demo.class", b"\xca\xfe\xba\xbe")
    return data.getvalue()


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class StandinManifestTest(unittest.TestCase):
    def setUp(self):
        parent = tempfile.mkdtemp(prefix="launcher-e2e-")
        self.addCleanup(shutil.rmtree, parent, ignore_errors=True)
        self.install = harness.Install("Demo", root=os.path.join(parent, ROOT_NAME))
        with open(launch_apps.jar("jarhelper"), "rb") as f:
            self.install.write("lib/jarhelper.jar", f.read(), "wb")

    def run_on(self, version, *args):
        home = harness.standin_home(self)
        with open(os.path.join(home, "release"), "w", encoding="ascii") as f:
            f.write('JAVA_VERSION="%s"\n' % version)
        options_file = os.path.join(home, "options.txt")
        result = harness.run_on_standin(self.install, home, options_file, *args)
        return result, harness.standin_options(options_file)

    def test_manifest_options_and_properties(self):
        root = harness.native_path(self.install.root)
        helper = root + "\\bin\\..\\lib\\jarhelper.jar"
        agent = ["-javaagent:" + helper]
        # attributes, runtime version, the manifest's options the JVM gets
        rows = [
            ("", "25.0.1", []),  # control: no attributes
            (ATTRIBUTES, "25.0.1", MANIFEST_OPTIONS + agent),
            (ATTRIBUTES, "17.0.15", MANIFEST_OPTIONS[:3] + agent),  # no native access before 22
        ]
        for attributes, version, expected in rows:
            with self.subTest(attributes=bool(attributes), version=version):
                self.install.write("lib/Demo.jar", jar_with(attributes), "wb")
                result, options = self.run_on(version, "a", "Ærø café")
                self.assertEqual(result.code, 0, result)
                got = [o for o in options if o.startswith(("--add-", "--enable-native",
                                                           "-javaagent:"))]
                self.assertEqual(got, expected, options)
                self.assertIn("-Dsun.java.command=%s\\lib\\Demo.jar a Ærø café" % root,
                              options)
                self.assertIn("-Djpackage.app-path=%s\\bin\\Demo.exe" % root, options)
                out = result.stdout
                started = "stand-in JVM: startLauncherAgent(demo.Agent)\n"
                self.assertEqual(started in out, bool(attributes), result)
                if attributes:
                    self.assertLess(out.index(started), out.index("demo/Demo.main with"))

    def test_entries_read_as_java_reads_them_and_refusals(self):
        # manifest text after Main-Class, entry name, the module options, or the refusal
        opens = ["--add-opens=java.base/java.lang=ALL-UNNAMED"]
        rows = [
            ("Add-Opens: \tjava.base/java.lang/ java.base/java.lang\0\r\n\r\n", None, opens),
            ("Add-Opens: java.base/java.\0lang java.base//x\r\n\r\n", None, []),
            ("Add-Opens: java.base/java.lang", None, []),  # no line end: not read
            (wrapped("Add-Opens: " + " ".join(["java.base/java.lang"] * 1200)) + "\r\n", None,
             opens),
            ("Add-Opens: java.base/java.lang\r\n\r\n", "meta-inf/manifest.mf",
             "Invalid or corrupt jarfile: its manifest is not named META-INF/MANIFEST.MF in "
             "capitals"),
            ("Launcher-Agent-Class: \r\n\r\n", None,
             "error loading java agent in %s\\bin\\..\\lib\\Demo.jar: its "
             "Launcher-Agent-Class names no class" % harness.native_path(self.install.root)),
        ]
        for text, name, expected in rows:
            with self.subTest(text=text[:40], name=name):
                data = io.BytesIO()
                with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
                    z.writestr(name or "META-INF/MANIFEST.MF",
                               "Manifest-Version: 1.0\r\nMain-Class: demo.Demo\r\n" + text)
                    z.writestr("demo/Demo.class", b"\xca\xfe\xba\xbe")
                self.install.write("lib/Demo.jar", data.getvalue(), "wb")
                if isinstance(expected, str):
                    # Refused before the JVM starts: no options to read.
                    home = harness.standin_home(self)
                    with open(os.path.join(home, "release"), "w", encoding="ascii") as f:
                        f.write('JAVA_VERSION="25.0.1"\n')
                    result = harness.run_on_standin(self.install, home,
                                                    os.path.join(home, "options.txt"))
                    self.assertEqual(result.code, harness.EXIT_FATAL, result)
                    self.assertIn(expected + "\n", result.stdout.replace("\r\n", "\n"))
                    continue
                result, options = self.run_on("25.0.1")
                self.assertEqual(result.code, 0, result)
                self.assertEqual([o for o in options if o.startswith("--add-")], expected,
                                 options)

    def test_the_users_properties_win(self):
        self.install.write("lib/Demo.jar", jar_with(""), "wb")
        result, options = self.run_on("25", "-Dsun.java.command=mine", "-Djpackage.app-path=x")
        self.assertEqual(result.code, 0, result)
        self.assertEqual([o for o in options if o.startswith(("-Dsun.java.command=",
                                                              "-Djpackage.app-path="))],
                         ["-Dsun.java.command=mine", "-Djpackage.app-path=x"], options)


if __name__ == "__main__":
    harness.main()
