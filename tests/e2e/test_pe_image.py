"""The Windows launcher as a file: a PE32+ console program with a 1 MiB stack reserve, linked
statically, so that it needs no DLL beyond the system's (a missing libstdc++ or winpthread DLL
makes it die without a word on a machine that lacks them), carrying the application manifest.
Its windowed twin is the same but for the GUI subsystem."""

import os
import struct
import unittest
from xml.etree import ElementTree

import harness

# ADVAPI32 for the single instance's pipe security (the user's SID and a DACL).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll"}


def read_pe(path, resources=None):
    """(magic, subsystem, stack reserve, imported DLL names) of a PE image. A dict given as
    resources receives every resource's data, keyed by (type, name, language)."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
    stack_reserve = struct.unpack_from("<Q", data, opt + 72)[0]
    # Data directories follow the PE32+ fields; entry 1 is the import table.
    import_rva = struct.unpack_from("<I", data, opt + 112 + 8)[0]
    resource_rva = struct.unpack_from("<I", data, opt + 112 + 16)[0]
    table = opt + optional_size
    spans = []
    for i in range(sections):
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((rva, max(size, raw_size), raw))

    def offset(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("RVA %#x outside every section" % rva)

    names = []
    at = offset(import_rva) if import_rva else None
    while at is not None:
        name_rva = struct.unpack_from("<I", data, at + 12)[0]
        if name_rva == 0:
            break
        start = offset(name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii"))
        at += 20
    if resources is not None and resource_rva:
        read_resources(data, offset, offset(resource_rva), resources)
    return magic, subsystem, stack_reserve, names


def read_resources(data, offset, root, found, at=None, path=()):
    """Walks the three levels (type, name, language) of a resource directory; numeric ids only,
    as the launcher's resources have."""
    at = root if at is None else at
    named, numbered = struct.unpack_from("<HH", data, at + 12)
    for i in range(named + numbered):
        ident, target = struct.unpack_from("<II", data, at + 16 + 8 * i)
        key = path + (ident,)
        if target & 0x80000000:
            read_resources(data, offset, root, found, root + (target & 0x7FFFFFFF), key)
        else:
            rva, size = struct.unpack_from("<II", data, root + target)
            found[key] = data[offset(rva):offset(rva) + size]


RT_MANIFEST = 24
MANIFEST_ID = 1  # the manifest the loader reads when the process starts
MANIFEST = os.path.join(harness.CONFIG["source_dir"], "src", "platform", "win32",
                        "launcher.manifest")


@unittest.skipUnless(harness.WINDOWS, "the Windows image")
class PeImageTest(unittest.TestCase):
    def check_image(self, path, subsystem_expected):
        resources = {}
        magic, subsystem, stack_reserve, dlls = read_pe(path, resources)
        self.assertEqual(magic, 0x20B)  # PE32+
        self.assertEqual(subsystem, subsystem_expected)
        self.assertEqual(stack_reserve, 1024 * 1024)
        self.assertIn("kernel32.dll", [d.lower() for d in dlls])
        self.assertLessEqual({d.lower() for d in dlls}, SYSTEM_DLLS, dlls)
        manifests = {key: value for key, value in resources.items() if key[0] == RT_MANIFEST}
        self.assertEqual([key[1] for key in manifests], [MANIFEST_ID], resources.keys())
        with open(MANIFEST, "rb") as f:
            self.assertEqual(list(manifests.values())[0], f.read())

    def test_static_console_program(self):
        self.check_image(harness.CONFIG["launcher"], 3)  # console

    def test_manifest_settings(self):
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
              "compat": "urn:schemas-microsoft-com:compatibility.v1",
              "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
              "ws2019": "http://schemas.microsoft.com/SMI/2019/WindowsSettings"}
        root = ElementTree.parse(MANIFEST).getroot()
        level = root.find(".//v3:requestedExecutionLevel", ns)
        self.assertEqual((level.get("level"), level.get("uiAccess")), ("asInvoker", "false"))
        self.assertEqual(root.find(".//ws2005:dpiAware", ns).text, "true/pm")
        self.assertEqual(root.find(".//ws2016:dpiAwareness", ns).text, "PerMonitorV2")
        self.assertEqual(root.find(".//ws2019:activeCodePage", ns).text, "UTF-8")
        windows10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
        self.assertEqual([e.get("Id") for e in root.findall(".//compat:supportedOS", ns)],
                         [windows10])
        controls = root.find(".//v1:dependentAssembly/v1:assemblyIdentity", ns)
        self.assertEqual((controls.get("name"), controls.get("version")),
                         ("Microsoft.Windows.Common-Controls", "6.0.0.0"))

    def test_windowed_twin_is_a_gui_program(self):
        self.check_image(harness.CONFIG["launcherw"], 2)  # GUI


if __name__ == "__main__":
    harness.main()
