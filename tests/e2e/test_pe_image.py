"""The Windows launcher as a file: a PE32+ console program with a 1 MiB stack reserve, linked
statically, so that it needs no DLL beyond the system's (a missing libstdc++ or winpthread DLL
makes it die without a word on a machine that lacks them)."""

import struct
import unittest

import harness

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}


def read_pe(path):
    """(magic, subsystem, stack reserve, imported DLL names) of a PE image."""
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
    return magic, subsystem, stack_reserve, names


@unittest.skipUnless(harness.WINDOWS, "the Windows image")
class PeImageTest(unittest.TestCase):
    def test_static_console_program(self):
        magic, subsystem, stack_reserve, dlls = read_pe(harness.CONFIG["launcher"])
        self.assertEqual(magic, 0x20B)  # PE32+
        self.assertEqual(subsystem, 3)  # console
        self.assertEqual(stack_reserve, 1024 * 1024)
        self.assertIn("kernel32.dll", [d.lower() for d in dlls])
        self.assertLessEqual({d.lower() for d in dlls}, SYSTEM_DLLS, dlls)


if __name__ == "__main__":
    harness.main()
