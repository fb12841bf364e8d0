"""The kit as `cmake --install` lays it out: executables and libraries without debug
information (the build tree keeps it), and a Windows launcher small enough to ship."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import harness
import launch_apps

# The installed Windows launcher must stay within this size. 300 KiB until the zip64 jar reader,
# the bounded single-instance exchange, the private archive files and the settings' names came
# in (321.5 KiB with them); 330 KiB until the search for an installed runtime, the user's
# vmoptions file and the crash report's place came in (335.5 KiB with them).
MAX_WINDOWS_EXE = 340 * 1024


def elf_sections(data):
    shoff = struct.unpack_from("<Q", data, 0x28)[0]
    entsize, count, names_index = struct.unpack_from("<HHH", data, 0x3A)
    names_offset = struct.unpack_from("<Q", data, shoff + entsize * names_index + 0x18)[0]
    result = []
    for i in range(count):
        name = struct.unpack_from("<I", data, shoff + entsize * i)[0]
        start = names_offset + name
        result.append(data[start:data.index(b"\0", start)].decode("ascii"))
    return result


def pe_sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count, symbols, symbol_count, optional_size = struct.unpack_from("<2xH4xIIH", data, pe + 4)
    table = pe + 24 + optional_size
    # Names longer than eight characters ("/4") live in the string table after the symbols.
    strings = symbols + 18 * symbol_count
    result = []
    for i in range(count):
        raw = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("ascii")
        if raw.startswith("/") and symbols:
            start = strings + int(raw[1:])
            raw = data[start:data.index(b"\0", start)].decode("ascii")
        result.append(raw)
    return result


def sections(path):
    with open(path, "rb") as f:
        data = f.read()
    return elf_sections(data) if data[:4] == b"\x7fELF" else pe_sections(data)


def debug_sections(path):
    return [s for s in sections(path) if s.startswith(".debug") or s.startswith("/")]


class InstallKitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="launcher-kit-")
        cls.result = subprocess.run(
            ["cmake", "--install", harness.CONFIG["build_dir"], "--prefix", cls.prefix],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def installed(self, relpath):
        path = os.path.join(self.prefix, *relpath.split("/"))
        self.assertTrue(os.path.isfile(path), self.result.stdout)
        return path

    def test_binaries_are_stripped_and_the_build_tree_keeps_debug_information(self):
        self.assertEqual(self.result.returncode, 0, self.result.stdout)
        embed = ("bin/launcher_embed.dll" if harness.WINDOWS else "lib/liblauncher_embed.so")
        for relpath in ("bin/launcher" + harness.EXE, embed):
            with self.subTest(relpath):
                self.assertEqual(debug_sections(self.installed(relpath)), [])
        self.assertIn(".debug_info", sections(harness.CONFIG["launcher"]))

    @unittest.skipUnless(harness.WINDOWS and harness.CONFIG["sanitized"] != "ON",
                         "the shipped Windows launcher")
    def test_windows_launcher_size(self):
        size = os.path.getsize(self.installed("bin/launcher.exe"))
        self.assertLessEqual(size, MAX_WINDOWS_EXE)

    def test_installed_launcher_still_runs(self):
        install = harness.Install(program=self.installed("bin/launcher" + harness.EXE))
        try:
            if harness.WINDOWS:
                # No Windows runtime here: the stripped exe gets as far as looking for one.
                result = install.run(unset=["USEJREHOMEDIR"],
                                     extra_env={"WINEPATH": harness.native_path("/nonexistent")})
                self.assertIn("Cannot load jvm.dll (path set?)", result.stdout, result)
            else:
                launch_apps.install_app(install)
                result = install.run("alpha", extra_env=launch_apps.runtime_env())
                self.assertEqual(launch_apps.demo_lines(result)[1], ["alpha"], result)
        finally:
            install.cleanup()

if __name__ == "__main__":
    harness.main()
