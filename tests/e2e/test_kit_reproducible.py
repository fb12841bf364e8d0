"""SOURCE_DATE_EPOCH: two runs of create, brand, package (.deb and .msi) and cpack, a second
apart, give byte-identical artefacts, and the branded exe's PE time stamp is the variable's.
Without the variable an MSI differs from one second to the next (the control)."""

import hashlib
import os
import shutil
import struct
import subprocess
import time
import unittest

import harness
import test_kit

EPOCH = "1700000000"
MINGW = shutil.which("x86_64-w64-mingw32-gcc")
TOOLS = ["wixl", "msibuild", "dpkg-deb", "dpkg-shlibdeps", "icotool"]
MISSING = [t for t in TOOLS if not shutil.which(t)] + ([] if MINGW else ["mingw-w64"])


def digest_tree(root):
    state = {}
    for base, _, names in os.walk(root):
        for name in names:
            full = os.path.join(base, name)
            with open(full, "rb") as f:
                state[os.path.relpath(full, root)] = hashlib.sha256(f.read()).hexdigest()
    return state


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


@unittest.skipUnless(not harness.WINDOWS and not MISSING,
                     "the Linux kit with %s" % ", ".join(MISSING or ["-"]))
class ReproducibleTest(test_kit.KitTestCase):
    def tiny_exe(self):
        source = self.write("tiny.c", "int main(void) { return 0; }\n")
        exe = self.path("tiny.exe")
        r = subprocess.run([MINGW, "-O2", "-s", source, "-o", exe], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout)
        return exe

    def kit_cmd(self, args, epoch=EPOCH):
        env = {"SOURCE_DATE_EPOCH": epoch} if epoch else {}
        result = harness.run(self.tool, args, timeout=600, extra_env=env,
                             unset=() if epoch else ("SOURCE_DATE_EPOCH",))
        self.assertEqual(result.code, 0, result)

    def one_run(self, n, exe, icon):
        """Every artefact of one run, by name, with its digest."""
        out = {}
        demo = os.path.join(test_kit.JAVA, "Demo.jar")
        linux = self.path("run%d" % n, "linux", "Demo")
        self.kit_cmd(["create", "--name", "Demo", "--jar", demo, "--out", linux, "--single-instance",
                  "--main-class", "demo.Demo", "--quiet"])
        out.update({"create linux/" + k: v for k, v in digest_tree(linux).items()})

        branded = self.path("run%d" % n, "Tiny.exe")
        shutil.copy(exe, branded)
        self.kit_cmd(["brand", "--exe", branded, "--icon", icon, "--version", "1.2.3",
                  "--company", "Acme Corp"])
        out["brand"] = digest(branded)
        with open(branded, "rb") as f:
            image = f.read()
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        self.assertEqual(struct.unpack_from("<I", image, pe + 8)[0], int(EPOCH))

        # A Windows installation around the tiny exe, branded by create.
        kit = self.path("run%d" % n, "kit")
        test_kit.make_kit(kit, target_windows=True)
        shutil.copy(exe, os.path.join(kit, "bin", "launcher.exe"))
        windows = self.path("run%d" % n, "windows", "Demo")
        self.kit_cmd(["create", "--target", "windows", "--from", kit, "--name", "Demo", "--jar", demo,
                  "--out", windows, "--icon", icon, "--version", "1.2.3", "--company",
                  "Acme Corp", "--quiet"])
        out.update({"create windows/" + k: v for k, v in digest_tree(windows).items()})

        deb = self.path("run%d" % n, "demo.deb")
        self.kit_cmd(["package", linux, "--type", "deb", "--out", deb, "--version", "1.2.3",
                  "--company", "Acme Corp", "--maintainer", "Acme <packages@acme.example>",
                  "--icon", icon, "--file-type", "demo", "--url-scheme", "demo"])
        out["deb"] = digest(deb)
        msi = self.path("run%d" % n, "demo.msi")
        self.kit_cmd(["package", windows, "--type", "msi", "--out", msi, "--file-type", "demo",
                  "--url-scheme", "demo"])
        out["msi"] = digest(msi)

        config = os.path.join(harness.CONFIG["build_dir"], "CPackConfig.cmake")
        cpack_out = self.path("run%d" % n, "cpack")
        r = subprocess.run([harness.CONFIG["cpack"], "--config", config, "-B", cpack_out],
                           env=dict(os.environ, SOURCE_DATE_EPOCH=EPOCH), stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout)
        for name in os.listdir(cpack_out):
            if name.endswith((".tar.gz", ".zip")):
                out["cpack " + name] = digest(os.path.join(cpack_out, name))
        return out

    def test_two_runs_give_the_same_bytes(self):
        exe = self.tiny_exe()
        icon = self.write("app.ico", test_kit.ico(test_kit.ICON_IMAGES))
        first = self.one_run(1, exe, icon)
        time.sleep(1.1)
        second = self.one_run(2, exe, icon)
        self.assertIn("deb", first)
        self.assertTrue(any(k.startswith("cpack ") for k in first), first)
        self.assertEqual(first, second)

        # The control: without the variable the summary's times follow the clock.
        windows = self.path("run1", "windows", "Demo")
        digests = []
        for n in range(2):
            msi = self.path("plain%d.msi" % n)
            self.kit_cmd(["package", windows, "--type", "msi", "--out", msi], epoch=None)
            digests.append(digest(msi))
            time.sleep(1.1)
        self.assertNotEqual(digests[0], digests[1])


if __name__ == "__main__":
    unittest.main()
