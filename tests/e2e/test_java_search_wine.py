"""-useJavaVersion on Windows, under Wine with the stand-in jvm.dll: the runtimes that vendors
register in the registry (both hives, the 64-bit view) are judged by their release files and
the machine of their jvm.dll, and the newest that fits is loaded."""

import os
import shutil
import struct
import tempfile
import unittest

import harness

STANDIN_DLL = os.path.join(harness.CONFIG["build_dir"], "tests", "standin_jvm", "jvm.dll")


def reg(*args):
    result = harness.run("reg", list(args) + ["/reg:64"])
    if result.code != 0:
        raise AssertionError("reg %s: %r" % (" ".join(args), result))


@unittest.skipUnless(harness.WINDOWS, "the registry is Windows'")
class RegisteredRuntimesTest(harness.InstallTestCase):
    program = harness.tool("jvm_lookup")

    def setUp(self):
        super().setUp()
        self.scratch = tempfile.mkdtemp(prefix="launcher-registered-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def home(self, name, version, machine=None):
        """A stand-in runtime home with a release file; machine patches its jvm.dll's PE
        Machine field."""
        home = os.path.join(self.scratch, name)
        os.makedirs(os.path.join(home, "bin", "server"))
        with open(STANDIN_DLL, "rb") as f:
            image = bytearray(f.read())
        if machine is not None:
            pe = struct.unpack_from("<I", image, 0x3C)[0]
            struct.pack_into("<H", image, pe + 4, machine)
        with open(os.path.join(home, "bin", "server", "jvm.dll"), "wb") as f:
            f.write(image)
        with open(os.path.join(home, "release"), "w", encoding="ascii") as f:
            f.write('IMPLEMENTOR="%s"\nJAVA_VERSION="%s"\nOS_ARCH="x86_64"\n' % (name, version))
        return harness.native_path(home)

    def register(self, key, value_name, value):
        reg("add", key, "/v", value_name, "/t", "REG_SZ", "/d", value, "/f")
        self.addCleanup(harness.run, "reg", ["delete", key, "/f", "/reg:64"])

    def lookup(self, version):
        if os.path.exists(self.install.log_path):
            os.remove(self.install.log_path)
        result = self.install.run("-doLog", "javaSearch", extra_env={"USEJAVAVERSION": version},
                                  unset=["USEJREHOMEDIR", "JAVA_HOME", "JAVA_SEARCH_DIRS",
                                         "DOLOG"])
        found = dict(line[len("result "):].split("=", 1) for line in result.stdout.splitlines()
                     if line.startswith("result "))
        return result, found

    def test_four_vendors_newest_fit_wins(self):
        tag = os.path.basename(self.scratch)
        oracle = self.home("oracle17", "17.0.9")
        temurin = self.home("temurin21", "21.0.4")
        zulu = self.home("zulu11", "11.0.22")
        x86 = self.home("microsoft25-x86", "25.0.1", machine=0x14C)
        missing = harness.native_path(os.path.join(self.scratch, "gone"))
        self.register(r"HKLM\SOFTWARE\JavaSoft\JDK\17-" + tag, "JavaHome", oracle)
        self.register(r"HKCU\SOFTWARE\Eclipse Adoptium\JDK\21-%s\hotspot\MSI" % tag, "Path",
                      temurin)
        self.register(r"HKLM\SOFTWARE\Azul Systems\Zulu\zulu-11-" + tag, "InstallationPath",
                      zulu)
        self.register(r"HKCU\SOFTWARE\Microsoft\JDK\25-%s\hotspot\MSI" % tag, "Path", x86)
        self.register(r"HKLM\SOFTWARE\BellSoft\Liberica\%s" % tag, "InstallationPath", missing)

        cases = [
            # range, home loaded
            ("17+", temurin),
            ("11", zulu),
            ("17..20", oracle),
        ]
        for version, expected in cases:
            with self.subTest(version):
                result, found = self.lookup(version)
                self.assertEqual(found.get("JNI_CreateJavaVM"), "found", result)
                self.assertEqual(found["home"], expected, result)
                log = self.install.log()
                self.assertIn("Chosen runtime: " + expected, log)
                self.assertIn("Candidate: %s (registry): Java 25.0.1, microsoft25-x86, x86: "
                              "skipped, its jvm.dll is built for x86, this launcher for x86_64"
                              % x86, log)
                self.assertIn("Not a runtime home: " + missing, log)

        result, found = self.lookup("26+")
        self.assertEqual(found["home"], "<none>", result)
        failure = found["failure"].split("|")
        self.assertEqual(failure[0], "This application needs Java 26 or later (x86_64), and "
                                     "none was found.", result)
        for home, version, feature in ((oracle, "17.0.9", 17), (temurin, "21.0.4", 21),
                                       (zulu, "11.0.22", 11)):
            self.assertIn("- Java %s (x86_64) %s: Java %d is not Java 26 or later"
                          % (version, home, feature), failure)
        self.assertIn("- Java 25.0.1 (x86) %s: its jvm.dll is built for x86, this launcher for "
                      "x86_64" % x86, failure)


if __name__ == "__main__":
    harness.main()
