"""The kit's archive, made by cpack from the install rules as a user makes it: a zip from the
Windows build, a tar.gz from the Linux build, holding exactly the kit's files under one top
directory."""

import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

import harness

COMMON = {"README.md", "docs/user-guide.md", "include/launcher_embed.h", "lib/jarhelper.jar"}
WINDOWS_FILES = {"bin/launcher.exe", "bin/launcherw.exe", "bin/launcher_embed.dll",
                 "lib/liblauncher_embed.dll.a"}
LINUX_FILES = {"bin/launcher", "lib/liblauncher_embed.so"}


def expected_files():
    files = COMMON | (WINDOWS_FILES if harness.WINDOWS else LINUX_FILES)
    if harness.CONFIG.get("has_kit_tool"):
        files.add("bin/launcher-kit" + harness.EXE)
    return files


class KitArchiveTest(unittest.TestCase):
    def test_archive_holds_the_kit(self):
        out = tempfile.mkdtemp(prefix="launcher-cpack-")
        self.addCleanup(shutil.rmtree, out, ignore_errors=True)
        config = os.path.join(harness.CONFIG["build_dir"], "CPackConfig.cmake")
        r = subprocess.run([harness.CONFIG["cpack"], "--config", config, "-B", out],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        self.assertEqual(r.returncode, 0, r.stdout.decode(errors="replace"))
        suffix = ".zip" if harness.WINDOWS else ".tar.gz"
        archives = [n for n in os.listdir(out) if n.endswith(suffix)]
        self.assertEqual(len(archives), 1, os.listdir(out))
        path = os.path.join(out, archives[0])
        if harness.WINDOWS:
            with zipfile.ZipFile(path) as z:
                names = [i.filename for i in z.infolist() if not i.is_dir()]
        else:
            with tarfile.open(path) as t:
                names = [m.name for m in t.getmembers() if m.isfile()]
                modes = {m.name: m.mode for m in t.getmembers() if m.isfile()}
        top = archives[0][:-len(suffix)]
        self.assertTrue(all(n.startswith(top + "/") for n in names), names)
        self.assertEqual({n[len(top) + 1:] for n in names}, expected_files())
        if not harness.WINDOWS:
            self.assertTrue(modes[top + "/bin/launcher"] & 0o111, "the launcher is executable")


if __name__ == "__main__":
    harness.main()
