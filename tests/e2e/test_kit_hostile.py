"""launcher-kit on hostile inputs: each row is refused with its message and leaves every file
of the test's tree as it was (bytes, modification times, links, directories); its control runs
the same command on a sound input, which succeeds."""

import hashlib
import os
import shutil
import struct
import unittest
import zipfile

import harness
import test_kit
from test_kit import JAVA, KitTestCase, make_kit

PLAIN_JAR = os.path.join(JAVA, "fixtures", "plain.jar")
DEVICE = "is a reserved device name on Windows"

# PE32+ field offsets of the images built here (optional header at 0x58).
OPTIONAL = 0x58
SECTION_ALIGNMENT = OPTIONAL + 32
FILE_ALIGNMENT = OPTIONAL + 36
HEADERS_SIZE = OPTIONAL + 60
DIRECTORIES = OPTIONAL + 112
SECTION_TABLE = OPTIONAL + 240


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def resource_tree(rva, names, blob):
    """An RT_RCDATA type with the given number of names, whose entries all share one data
    entry and so one blob."""
    type_dir = 16 + 8
    lang_dirs = type_dir + 16 + 8 * names
    data_entry = lang_dirs + 24 * names
    blob_at = align(data_entry + 16, 8)
    out = bytearray(blob_at + len(blob))
    struct.pack_into("<IIHHHHII", out, 0, 0, 0, 0, 0, 0, 1, 10, 0x80000000 | type_dir)
    struct.pack_into("<IIHHHH", out, type_dir, 0, 0, 0, 0, 0, names)
    for i in range(names):
        lang = lang_dirs + 24 * i
        struct.pack_into("<II", out, type_dir + 16 + 8 * i, i + 1, 0x80000000 | lang)
        struct.pack_into("<IIHHHHII", out, lang, 0, 0, 0, 0, 0, 1, 0x409, data_entry)
    struct.pack_into("<IIII", out, data_entry, rva + blob_at, len(blob), 0, 0)
    out[blob_at:] = blob
    return bytes(out)


def build_pe(rsrc=None, reloc=False):
    """A PE32+ image as a linker lays it out: .text, then optionally .rsrc (rsrc(rva) gives
    its bytes) and .reloc, each at the next 0x200 in the file and 0x1000 in memory."""
    sections = [(b".text", lambda rva: b"\xc3" * 0x200, 0x60000020)]
    if rsrc:
        sections.append((b".rsrc", rsrc, 0x40000040))
    if reloc:
        sections.append((b".reloc", lambda rva: b"\0" * 0x200, 0x42000040))
    table = b""
    body = b""
    rva, raw = 0x1000, 0x200
    resource = (0, 0)
    for name, data_of, flags in sections:
        data = data_of(rva)
        size = align(len(data), 0x200)
        table += struct.pack("<8sIIIIIIHHI", name, len(data), rva, size, raw, 0, 0, 0, 0, flags)
        if name == b".rsrc":
            resource = (rva, len(data))
        body += data + b"\0" * (size - len(data))
        rva += align(len(data), 0x1000)
        raw += size
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", 0x8664, len(sections), 0, 0, 0, 240, 0x22)
    optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 2, 40, 0x200, 0, 0, 0x1000,
                           0x1000, 0x140000000, 0x1000, 0x200, 6, 0, 0, 0, 6, 0, 0, rva,
                           0x200, 0, 3, 0, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    directories = bytearray(16 * 8)
    struct.pack_into("<II", directories, 2 * 8, *resource)
    dos = b"MZ" + b"\0" * 58 + struct.pack("<I", 0x40)
    headers = dos + coff + optional + bytes(directories) + table
    return headers + b"\0" * (0x200 - len(headers)) + body


def patched(image, **fields):
    """The image with header fields changed: security=(offset, size), file_alignment,
    section_alignment, headers_size, text_size (the first section's size in memory)."""
    out = bytearray(image)
    if "security" in fields:
        struct.pack_into("<II", out, DIRECTORIES + 4 * 8, *fields["security"])
    if "file_alignment" in fields:
        struct.pack_into("<I", out, FILE_ALIGNMENT, fields["file_alignment"])
    if "section_alignment" in fields:
        struct.pack_into("<I", out, SECTION_ALIGNMENT, fields["section_alignment"])
    if "headers_size" in fields:
        struct.pack_into("<I", out, HEADERS_SIZE, fields["headers_size"])
    if "text_size" in fields:
        struct.pack_into("<I", out, SECTION_TABLE + 8, fields["text_size"])
    return bytes(out)


def signed(image):
    """The image with a certificate table at its end, as a signing tool appends it."""
    certificate = struct.pack("<IHH", 24, 0x200, 2) + b"not a real one!!"
    return patched(image + certificate, security=(len(image), len(certificate)))


def shared_icon(entries, image):
    """An .ico file whose entries all name the same image."""
    offset = 6 + 16 * entries
    out = struct.pack("<HHH", 0, 1, entries)
    out += struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), offset) * entries
    return out + image


SMALL_IMAGE = test_kit.icon_image(16, (255, 0, 0, 255))
LARGE_IMAGE = SMALL_IMAGE + b"\0" * (100 * 1024 - len(SMALL_IMAGE))


def snapshot(root):
    """Every entry under root: directories, links and their targets, files with their bytes'
    hash, size and modification time."""
    state = {}
    for directory, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(directory, name)
            info = os.lstat(path)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                state[rel] = ("link", os.readlink(path), info.st_mtime_ns)
            elif os.path.isdir(path):
                state[rel] = ("dir", info.st_mtime_ns)
            else:
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                state[rel] = ("file", info.st_size, info.st_mtime_ns, digest)
    return state


@unittest.skipIf(harness.WINDOWS, "links and working directories of the Linux tool")
class HostileInputTest(KitTestCase):
    def setUp(self):
        super().setUp()
        self.windows_kit = self.path("windows-kit")
        make_kit(self.windows_kit, target_windows=True)

    def file(self, rel, data):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return full

    def made_tree(self, rel):
        """An installation the kit made (the place that --force may replace)."""
        out = self.path(rel)
        result = self.kit_run("create", "--name", "Acme", "--jar", PLAIN_JAR, "--out", out)
        self.assertEqual(result.code, 0, result)
        return out

    def create(self, *args):
        return ["create", "--name", "Acme", "--jar", PLAIN_JAR] + list(args)

    def windows_create(self, name):
        return ["create", "--target", "windows", "--from", self.windows_kit, "--name", name,
                "--jar", PLAIN_JAR, "--out", self.path("win", "out")]

    def brand(self, exe, *args):
        return ["brand", "--exe", self.file("exe/%s.exe" % exe[0], exe[1]), *args]

    # Each row: name, a function that makes its inputs and returns (arguments, working
    # directory or None, expected text, control arguments, control working directory).
    def force_rows(self):
        def jar_directory():
            jar = self.file("proj/app.jar", test_kit.read_bytes(PLAIN_JAR))
            self.file("proj/src/Main.java", "class Main {}\n")
            made = self.made_tree("made")
            return (["create", "--name", "Acme", "--jar", jar, "--out", self.path("proj"),
                     "--force"], None, "is or holds %s, an input of this command" % jar,
                    ["create", "--name", "Acme", "--jar", jar, "--out", made, "--force"], None)

        def ancestor_of_jar():
            jar = self.file("ws/proj/build/app.jar", test_kit.read_bytes(PLAIN_JAR))
            made = self.made_tree("made")
            return (["create", "--name", "Acme", "--jar", jar, "--out", self.path("ws"),
                     "--force"], None, "an input of this command; create never replaces it",
                    ["create", "--name", "Acme", "--jar", jar, "--out", made, "--force"], None)

        def made_tree_holding_the_jar():
            made = self.made_tree("made")
            jar = os.path.join(made, "lib", "Acme.jar")
            other = self.made_tree("other")
            return (["create", "--name", "Acme", "--jar", jar, "--out", made, "--force"], None,
                    "is or holds %s, an input" % jar,
                    ["create", "--name", "Acme", "--jar", jar, "--out", other, "--force"], None)

        def dot():
            self.file("work/notes.txt", "mine")
            self.made_tree("work/made")
            return (self.create("--out", ".", "--force"), self.path("work"),
                    "--out . is or holds the current directory",
                    self.create("--out", "made", "--force"), self.path("work"))

        def ancestor_of_dot():
            self.file("top/work/notes.txt", "mine")
            self.made_tree("top/work/made")
            return (self.create("--out", "..", "--force"), self.path("top", "work"),
                    "--out .. is or holds the current directory",
                    self.create("--out", "made", "--force"), self.path("top", "work"))

        def empty_dot():
            os.makedirs(self.path("empty", "sub"))
            return (self.create("--out", "."), self.path("empty", "sub"),
                    "is or holds the current directory",
                    self.create("--out", "sub"), self.path("empty"))

        def not_made_by_the_kit():
            self.file("data/important.txt", "keep me")
            made = self.made_tree("made")
            return (self.create("--out", self.path("data"), "--force"), None,
                    "was not made by launcher-kit (it has no .launcher-kit file)",
                    self.create("--out", made, "--force"), None)

        def out_inside_jars():
            # Not a replacement: a copy of --jars that would take in the copy itself.
            jars = os.path.dirname(self.file("deps/a.jar", test_kit.read_bytes(PLAIN_JAR)))
            return (self.create("--jars", jars, "--out", os.path.join(jars, "inst")), None,
                    "lies inside %s, which create copies" % jars,
                    self.create("--jars", jars, "--out", self.path("inst")), None)

        return [("--out inside --jars", out_inside_jars),
                ("--force onto the jar's own directory", jar_directory),
                ("--force onto an ancestor of the jar", ancestor_of_jar),
                ("--force onto a kit-made tree that holds the jar", made_tree_holding_the_jar),
                ("--force onto .", dot),
                ("--force onto an ancestor of .", ancestor_of_dot),
                ("--out . when it is empty", empty_dot),
                ("--force onto a directory the kit did not make", not_made_by_the_kit)]

    def pe_rows(self):
        good = ("good", build_pe())
        version = ["--version", "1.2.3"]

        def pe_row(image, expected):
            def row():
                return (self.brand(image, *version), None, expected,
                        self.brand(good, *version), None)
            return row

        def shared_resources(names, blob_size):
            return build_pe(rsrc=lambda rva: resource_tree(rva, names, b"\x5a" * blob_size))

        not_at_end = "does not lie at the end of the file, after every section"
        three = build_pe(rsrc=lambda rva: resource_tree(rva, 1, b"data"), reloc=True)
        rows = [
            ("security directory inside the file",
             pe_row(("inside", patched(build_pe(), security=(0x300, 0x80))), not_at_end)),
            ("security directory inside the headers, up to the end",
             pe_row(("headers", patched(build_pe(), security=(0x100, 0x300))), not_at_end)),
            ("security directory inside .rsrc, before .reloc",
             pe_row(("rsrc", patched(three, security=(0x500, len(three) - 0x500))),
                    not_at_end)),
            ("file alignment 0x40000000",
             pe_row(("fa40", patched(build_pe(), file_alignment=0x40000000)),
                    "its file alignment is not a power of two from 512 to 65536")),
            ("file alignment 0x80000000",
             pe_row(("fa80", patched(build_pe(), file_alignment=0x80000000)),
                    "its file alignment is not a power of two from 512 to 65536")),
            ("section alignment not a power of two",
             pe_row(("sa", patched(build_pe(), section_alignment=0x1800)),
                    "its section alignment is not a power of two")),
            (".text over .rsrc in memory",
             pe_row(("overlap", patched(three, text_size=0x200010)),
                    "its sections overlap in memory or are out of order")),
            ("size of headers reaching into .text",
             pe_row(("headers-size", patched(build_pe(), headers_size=0x300)),
                    "a section's data lies within its headers")),
            ("32,767 resources sharing one 1 MiB blob",
             pe_row(("shared", shared_resources(32767, 1024 * 1024)),
                    "its resources share data: their copies together would be larger than "
                    "the file")),
        ]

        def signed_good():
            # A sound signature at the end: branded with --force, and the signature dropped.
            return (self.brand(("signed-bad", patched(signed(build_pe()), security=(0x300, 24))),
                               *version), None, not_at_end,
                    self.brand(("signed", signed(build_pe())), *version, "--force"), None)

        def sharing_within_the_file():
            # Sharing as such is no fault: two entries on one small blob are branded.
            return (self.brand(("shared", shared_resources(32767, 1024 * 1024)), *version),
                    None, "its resources share data",
                    self.brand(("shared-small", shared_resources(2, 64)), *version), None)

        def icon_row(icon, expected):
            def row():
                bad = self.file("icons/bad.ico", icon)
                sound = self.file("icons/good.ico", test_kit.ico(test_kit.ICON_IMAGES))
                return (self.brand(good, "--icon", bad), None,
                        "the icon %s cannot be used: %s" % (bad, expected),
                        self.brand(good, "--icon", sound), None)
            return row

        def long_description():
            return (self.brand(good, "--description", "x" * 32768), None,
                    "the version texts are too long",
                    self.brand(good, "--description", "x" * 30000), None)

        rows += [
            ("a signature not at the end of a signed image", signed_good),
            ("resources sharing data within the file's size", sharing_within_the_file),
            ("an icon of 65,535 entries sharing one image",
             icon_row(shared_icon(65535, SMALL_IMAGE),
                      "its images share data: their copies together would be larger than "
                      "the file")),
            ("an icon of 4,096 entries sharing one 100 KB image",
             icon_row(shared_icon(4096, LARGE_IMAGE), "its images share data")),
            ("a --description of 32,768 characters", long_description),
        ]
        return rows

    def name_rows(self):
        def name_row(name, expected):
            return (name, lambda: (self.windows_create(name), None, expected,
                                   self.windows_create("Acme"), None))

        rows = [name_row("A;B", "must not hold ';'"),
                name_row("a/b", "must not hold '/'"),
                name_row("a\\b", "must not hold '\\'"),
                name_row("Acme.", "must not hold '.'"),
                name_row("Acme ", "must not hold ' '"),
                name_row("CON.txt", "must not hold '.'")]
        rows += [name_row(name, DEVICE)
                 for name in ["CON", "prn", "Aux", "nul", "com1", "COM9", "lpt1", "LPT9",
                              "COM\u00b9"]]

        def device_on_linux():
            # Device names are Windows's: a Linux installation may be called CON.
            return (self.windows_create("CON"), None, DEVICE,
                    ["create", "--name", "CON", "--jar", PLAIN_JAR, "--out",
                     self.path("lin", "out")], None)

        rows.append(("CON on a Linux target", device_on_linux))
        return [("--name %r" % name, row) for name, row in rows]

    def link_rows(self):
        secret = self.file("outside/shadow", "root:secret\n")
        ssh = os.path.dirname(self.file("home/.ssh/id_rsa", "PRIVATE KEY\n"))

        def tree(rel, links):
            root = self.path(rel)
            os.makedirs(root)
            self.file(rel + "/keep/inside.txt", "inside")
            for name, target in links:
                os.symlink(target, os.path.join(root, name))
            return root

        def sound(rel):
            return tree(rel, [("near.txt", "keep/inside.txt"), ("keepdir", "keep")])

        def link_row(option, links, expected):
            def row():
                bad = tree("bad", links)
                good = sound("good")
                return (self.create("--out", self.path("dist", "out"), option, bad), None,
                        expected,
                        self.create("--out", self.path("dist", "out"), option, good), None)
            return row

        def class_path_directory():
            # The jar's Class-Path names a directory, which comes whole: its links are checked
            # as --jars's are.
            def jar_naming(directory):
                jar = self.path(directory + ".jar")
                with zipfile.ZipFile(PLAIN_JAR) as plain, zipfile.ZipFile(jar, "w") as out:
                    for item in plain.infolist():
                        data = plain.read(item)
                        if item.filename == "META-INF/MANIFEST.MF":
                            data = data.rstrip(b"\r\n") + b"\nClass-Path: %s/\n" % \
                                directory.encode()
                        out.writestr(item, data)
                return jar
            tree("bad", [("shadow.txt", secret)])
            sound("good")
            return (["create", "--name", "Acme", "--jar", jar_naming("bad"), "--out",
                     self.path("dist", "out")], None,
                    "the Class-Path of bad.jar names %s/: the link %s leaves it"
                    % (self.path("bad"), self.path("bad", "shadow.txt")),
                    ["create", "--name", "Acme", "--jar", jar_naming("good"), "--out",
                     self.path("dist", "out")], None)

        return [
            ("a Class-Path directory: a link to a file outside", class_path_directory),
            ("--jars: a link to a file outside",
             link_row("--jars", [("shadow.jar", secret)],
                      "the link %s leaves it (it points to %s)"
                      % (self.path("bad", "shadow.jar"), secret))),
            ("--libs: a link to a directory outside",
             link_row("--libs", [("keys", ssh)], "leaves it (it points to %s)" % ssh)),
            ("--jars: a chain of links that ends outside",
             link_row("--jars", [("a", "b"), ("b", "../outside/shadow")],
                      "leaves it (it points to %s)" % secret)),
            ("--libs: a relative link that climbs out",
             link_row("--libs", [("up", "keep/../../outside")], "leaves it")),
            ("--jars: a link to itself", link_row("--jars", [("loop", "loop")],
                                                  "cannot be resolved")),
        ]

    def check_rows(self, rows):
        for name, make in rows:
            with self.subTest(name):
                args, cwd, expected, control, control_cwd = make()
                before = snapshot(self.root)
                result = self.kit_run(*args) if cwd is None else harness.run(
                    self.tool, args, cwd=cwd)
                self.assertEqual(result.code, 1, result)
                self.assertIn(expected, result.stderr)
                self.assertEqual(snapshot(self.root), before, "the refusal changed a file")
                result = self.kit_run(*control) if control_cwd is None else harness.run(
                    self.tool, control, cwd=control_cwd)
                self.assertEqual(result.code, 0, result)
            self.reset()

    def reset(self):
        """A fresh tree for the next row, the kits kept."""
        for name in os.listdir(self.root):
            if name not in ("kit", "windows-kit"):
                full = self.path(name)
                if os.path.isdir(full) and not os.path.islink(full):
                    shutil.rmtree(full)
                else:
                    os.remove(full)

    def test_force(self):
        self.check_rows(self.force_rows())

    def test_a_cut_off_create_never_costs_the_installation(self):
        # A create cut off after it moved the old tree aside leaves the only copy there.
        made = self.made_tree("made")
        self.file("made/data/user-notes.txt", "mine")
        before = snapshot(made)
        aside = self.path(".made.kit-old")
        os.rename(made, aside)
        # Without --force the installation stays as it was, back in its place.
        result = self.kit_run(*self.create("--out", made))
        self.assertEqual(result.code, 1, result)
        self.assertIn("put back %s from %s" % (made, aside), result.stdout)
        self.assertIn("is not empty (--force replaces it)", result.stderr)
        self.assertFalse(os.path.exists(aside))
        self.assertEqual(snapshot(made), before)
        # A create that fails after the checks leaves it too.
        os.rename(made, aside)
        result = self.kit_run(*self.create("--out", made, "--force", "--splash",
                                           self.file("bad.bmp", b"BM not a bitmap")))
        self.assertEqual(result.code, 1, result)
        self.assertEqual(snapshot(made), before)
        # With --force it is replaced as any kit-made tree is.
        os.rename(made, aside)
        result = self.kit_run(*self.create("--out", made, "--force"))
        self.assertEqual(result.code, 0, result)
        self.assertFalse(os.path.exists(os.path.join(made, "data", "user-notes.txt")))
        self.assertFalse(os.path.exists(aside))

    def test_an_installation_for_windows_owns_its_places_in_any_case(self):
        # Windows' file names ignore case: LIB/ACME.JAR there is the launcher's lib/Acme.jar.
        for dest, target_windows in [("LIB/ACME.JAR", True), ("lib/acme.jar", True),
                                     ("LIB/ACME.JAR", False)]:
            with self.subTest(dest=dest, windows=target_windows):
                out = self.path("case-out")
                args = (self.windows_create("Acme")[:-1] + [out] if target_windows
                        else self.create("--out", out))
                result = self.kit_run(*args, "--files", "%s=%s" % (PLAIN_JAR, dest))
                if target_windows:
                    self.assertEqual(result.code, 1, result)
                    self.assertIn("is the launcher's own (lib/Acme.jar)", result.stderr)
                    self.assertFalse(os.path.exists(out))
                else:
                    # The control: on Linux it is another file.
                    self.assertEqual(result.code, 0, result)
                    self.assertTrue(os.path.isfile(os.path.join(out, "LIB", "ACME.JAR")))
                shutil.rmtree(out, ignore_errors=True)

    def test_pe_and_icon(self):
        self.check_rows(self.pe_rows())

    def test_names(self):
        self.check_rows(self.name_rows())

    def test_links(self):
        # The rows' trees are made afresh for each row; the outside targets too.
        for name, row in self.link_rows():
            self.check_rows([(name, row)])
            self.file("outside/shadow", "root:secret\n")
            self.file("home/.ssh/id_rsa", "PRIVATE KEY\n")


@unittest.skipUnless(harness.WINDOWS, "the Windows kit under Wine, whose file names ignore case")
class WindowsHostCaseTest(KitTestCase):
    def test_paths_that_differ_in_case_alone_are_the_same_place(self):
        made = self.path("made")
        result = self.kit_run("create", "--name", "Acme", "--jar", PLAIN_JAR, "--out", made)
        self.assertEqual(result.code, 0, result)
        jar = os.path.join(made, "lib", "Acme.jar")
        other = self.path("other")
        result = self.kit_run("create", "--name", "Acme", "--jar", PLAIN_JAR, "--out", other)
        self.assertEqual(result.code, 0, result)

        def upper(path):
            return harness.native_path(path).upper()
        # name, arguments, expected refusal
        rows = [
            ("--out names the tree that holds the jar, in capitals",
             ["--jar", harness.native_path(jar), "--out", upper(made)],
             "is or holds %s, an input of this command" % harness.native_path(jar)),
            ("--jar names a jar of the tree, in capitals",
             ["--jar", upper(jar), "--out", harness.native_path(made)], "an input of this command"),
            ("a --files destination that is the launcher's own, in other letters",
             ["--jar", harness.native_path(PLAIN_JAR), "--out", harness.native_path(other),
              "--files", "%s=LIB/ACME.JAR" % harness.native_path(PLAIN_JAR)],
             "is the launcher's own"),
        ]
        for name, args, expected in rows:
            with self.subTest(name):
                before = snapshot(self.root)
                result = harness.run(self.tool, ["create", "--name", "Acme", "--force"] + args,
                                     timeout=600)
                self.assertEqual(result.code, 1, result)
                self.assertIn(expected, result.stderr)
                self.assertEqual(snapshot(self.root), before, "the refusal changed a file")
        # The control: the same tree is replaced from a jar outside it.
        result = harness.run(self.tool, ["create", "--name", "Acme", "--force", "--jar",
                                         harness.native_path(PLAIN_JAR), "--out", upper(made)],
                             timeout=600)
        self.assertEqual(result.code, 0, result)


if __name__ == "__main__":
    harness.main()
