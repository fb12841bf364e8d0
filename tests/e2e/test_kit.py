"""launcher-kit through its user's commands: create lays out an installation that runs (the
real JVM on Linux, the stand-in under Wine), brand writes an icon, version information and
the manifest that two readers we did not write (Wine's resource functions and python3-pefile)
read back, and every refusal leaves no tree behind."""

import hashlib
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import harness
from test_splash_png_display import png_file
import test_launch_standin

BUILD = harness.CONFIG["build_dir"]
JAVA = os.path.join(BUILD, "java")
JDK = "/usr/lib/jvm/java-17-openjdk-amd64"
OTHER_OS = "Linux" if harness.WINDOWS else "Windows"

FIELDS = {"--version": "1.2.3", "--company": "Acme Corp", "--product": "Acme Suite",
          "--description": "Acme desktop client", "--copyright": "(c) 2026 Acme"}
# What each field shows as in the string table, with the names the tool fills in itself.
STRINGS = {"FileVersion": "1.2.3", "ProductVersion": "1.2.3", "CompanyName": "Acme Corp",
           "ProductName": "Acme Suite", "FileDescription": "Acme desktop client",
           "LegalCopyright": "(c) 2026 Acme"}


def bmp(width=2, height=2):
    """A 24-bit bottom-up BMP."""
    row = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes([0, 0, 255] * width) + b"\0" * (row - width * 3)
                      for _ in range(height))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54) + info + pixels


def icon_image(side, colour):
    """A 32-bit icon image: the bitmap header (double height), the colours, the AND mask."""
    mask_row = (side + 31) // 32 * 4
    pixels = bytes(colour) * (side * side)
    header = struct.pack("<IiiHHIIiiII", 40, side, side * 2, 1, 32, 0,
                         len(pixels) + mask_row * side, 0, 0, 0, 0)
    return header + pixels + b"\0" * (mask_row * side)


def ico(images):
    """An .ico file holding the images (side, bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for side, data in images:
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


ICON_IMAGES = [(16, icon_image(16, (255, 0, 0, 255))), (32, icon_image(32, (0, 0, 255, 255)))]


def make_kit(root, target_windows=harness.WINDOWS):
    """An installed kit: bin/launcher-kit, bin/launcher and lib/jarhelper.jar."""
    os.makedirs(os.path.join(root, "bin"))
    os.makedirs(os.path.join(root, "lib"))
    tool = os.path.join(root, "bin", "launcher-kit" + harness.EXE)
    shutil.copy(os.path.join(BUILD, "launcher-kit" + harness.EXE), tool)
    launcher = os.path.join(root, "bin", "launcher.exe" if target_windows else "launcher")
    if target_windows == harness.WINDOWS:
        shutil.copy(harness.CONFIG["launcher"], launcher)
    else:
        with open(launcher, "wb") as f:
            f.write(b"MZ stands in for the Windows launcher")
    shutil.copy(os.path.join(JAVA, "jarhelper.jar"), os.path.join(root, "lib"))
    return tool


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def fake_runtime(root, os_name, arch="x86_64"):
    os.makedirs(os.path.join(root, "jmods"))
    with open(os.path.join(root, "release"), "w", encoding="ascii") as f:
        f.write('JAVA_VERSION="17"\nOS_NAME="%s"\nOS_ARCH="%s"\n' % (os_name, arch))
    return root


def pefile_view(path):
    """What python3-pefile reads from the image: version fields, resources, checksum."""
    script = r"""
import hashlib, json, sys, pefile
pe = pefile.PE(sys.argv[1])
out = {"strings": {}, "tables": [], "translation": None, "resources": {}}
for group in getattr(pe, "FileInfo", []):
    for info in (group if isinstance(group, list) else [group]):
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                out["tables"].append(table.LangID.decode())
                for k, v in table.entries.items():
                    out["strings"][k.decode()] = v.decode()
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                for k, v in var.entry.items():
                    text = lambda x: x.decode() if isinstance(x, bytes) else x
                    if text(k) == "Translation":
                        out["translation"] = text(v)
if hasattr(pe, "VS_FIXEDFILEINFO"):
    fixed = pe.VS_FIXEDFILEINFO[0]
    out["fixed"] = [fixed.Signature, fixed.FileVersionMS, fixed.FileVersionLS]
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for n in t.directory.entries:
        for lang in n.directory.entries:
            data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
            key = "%s/%s" % (t.id if t.id is not None else str(t.name),
                             n.id if n.id is not None else str(n.name))
            out["resources"][key] = hashlib.sha256(data).hexdigest()
            if t.id == 14:
                out["group_count"] = int.from_bytes(data[4:6], "little")
            if t.id == 24:
                out["manifest"] = data.decode("utf-8", "replace")
out["checksum"] = [pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum()]
last = max(pe.sections, key=lambda s: s.VirtualAddress)
out["size_of_image_ok"] = pe.OPTIONAL_HEADER.SizeOfImage >= last.VirtualAddress + last.Misc_VirtualSize
print(json.dumps(out))
"""
    r = subprocess.run(["/usr/bin/python3", "-c", script, path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=120)
    if r.returncode != 0:
        raise AssertionError("pefile failed: " + r.stderr.decode())
    return json.loads(r.stdout)


class KitTestCase(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="launcher-kit-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.kit = os.path.join(self.root, "kit")
        self.tool = make_kit(self.kit)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def write(self, name, data):
        full = self.path(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return full

    def kit_run(self, *args, tool=None):
        """Runs the tool; paths among the arguments are given as the program sees them."""
        native = [harness.native_path(a) if isinstance(a, str) and a.startswith(self.root)
                  else a for a in args]
        return harness.run(tool or self.tool, native, timeout=600)

    def assert_no_tree(self, out):
        parent = os.path.dirname(out)
        self.assertFalse(os.path.exists(out), "left %s behind" % out)
        if os.path.isdir(parent):
            leftovers = [n for n in os.listdir(parent) if ".kit-" in n]
            self.assertEqual(leftovers, [], "left a temporary tree behind")


class CommandLineTest(KitTestCase):
    def test_help_after_a_command_prints_the_usage(self):
        for args in (["create", "--help"], ["create", "-h"], ["sign", "--help"],
                     ["brand", "-h"], ["--help"]):
            with self.subTest(args=args):
                result = self.kit_run(*args)
                self.assertEqual(result.code, 0, result)
                self.assertTrue(result.stdout.startswith("usage:"), result)
                self.assertEqual(result.stderr, "")

    def test_any_number_of_files_options(self):
        # An application needed about 68; the count is bounded by the command line alone.
        args = []
        for i in range(70):
            args += ["--files", "%s=data/f%02d.txt" % (self.write("f%02d.txt" % i, str(i)), i)]
        out = self.path("many")
        result = self.kit_run("create", "--name", "Acme", "--jar",
                              os.path.join(JAVA, "fixtures", "plain.jar"), "--out", out, *args)
        self.assertEqual(result.code, 0, result)
        for i in (0, 63, 64, 69):
            with open(os.path.join(out, "data", "f%02d.txt" % i), encoding="ascii") as f:
                self.assertEqual(f.read(), str(i))


class RefusalTest(KitTestCase):
    """Every refusal of create and brand: the message, exit code 1 (2 for usage), no tree."""

    def test_refusals(self):
        good_jar = os.path.join(JAVA, "fixtures", "plain.jar")
        bad_bmp = self.write("bad.bmp", b"BM" + b"\0" * 20)
        cut_png = self.write("cut.png", png_file(40, 30)[:60])
        bmp_png = self.write("bmp.png", bmp())
        good_png = self.write("scaled/splash.png", png_file(40, 30))
        bad_scaled_png = self.write("scaled/splash@2x.png", png_file(80, 60)[:70])
        bad_ico = self.write("bad.ico", b"\0\0\1\0\1\0" + b"\0" * 16)
        no_value = self.write("no_value.env", "# settings\nset A 1\n\nset ONLY\n")
        bad_keyword = self.write("keyword.env", "set A 1\r\nexport B 2\r\n")
        wrong_os = fake_runtime(self.path("wrong_os"), OTHER_OS)
        wrong_arch = fake_runtime(self.path("wrong_arch"), "Windows" if harness.WINDOWS
                                  else "Linux", "aarch64")
        not_pe = self.write("not_pe.exe", b"MZ" + b"\0" * 100)
        full = self.path("full")
        # An installation the kit made (--force replaces no other), with a file added since.
        made = self.kit_run("create", "--name", "Acme", "--jar",
                            os.path.join(JAVA, "fixtures", "plain.jar"), "--out", full)
        self.assertEqual(made.code, 0, made)
        self.write("full/keep.txt", "old")
        branding = ["--icon", bad_ico] if harness.WINDOWS else []
        # name, arguments after "create --name Acme", expected text, exit code
        rows = [
            ("missing jar", ["--jar", self.path("none.jar")],
             "the jar %s does not exist", 1),
            ("not a jar", ["--jar", bad_bmp], "cannot be used: it is not a jar (zip) file", 1),
            ("bad BMP", ["--jar", good_jar, "--splash", bad_bmp],
             "is not a BMP the launcher can show", 1),
            ("cut PNG", ["--jar", good_jar, "--splash", cut_png],
             "the splash %s is not a PNG the launcher can show: the PNG file is damaged or cut "
             "short" % harness.native_path(cut_png), 1),
            ("BMP named .png", ["--jar", good_jar, "--splash", bmp_png],
             "is not a PNG the launcher can show: not a PNG file", 1),
            ("bad @2x form beside a good PNG", ["--jar", good_jar, "--splash", good_png],
             "the splash %s is not a PNG" % harness.native_path(bad_scaled_png), 1),
            ("env line without a value", ["--jar", good_jar, "--env-file", no_value],
             "no_value.env, line 4: \"set ONLY\" needs a value", 1),
            ("env line with an unknown keyword", ["--jar", good_jar, "--env-file", bad_keyword],
             "keyword.env, line 2: \"export\" is neither \"set\" nor \"add\"", 1),
            ("runtime for the wrong OS", ["--jar", good_jar, "--runtime", wrong_os],
             "is for %s x86_64, but the" % OTHER_OS, 1),
            ("runtime for the wrong architecture", ["--jar", good_jar, "--runtime", wrong_arch],
             "aarch64, but the", 1),
            ("modules without a runtime", ["--jar", good_jar, "--modules", "java.base"],
             "--modules needs --runtime", 1),
            ("windowed without the twin", ["--jar", good_jar, "--target", "windows",
                                           "--from", self.kit, "--windowed"],
             "the kit has no windowed launcher", 1),
            ("bad name", ["--jar", good_jar, "--name", "Acme.app"], "must not hold '.'", 1),
            ("unknown option", ["--jar", good_jar, "--colour", "red"], "unknown option", 2),
        ]
        if harness.WINDOWS:
            rows.append(("bad icon", ["--jar", good_jar] + branding,
                         "the icon %s cannot be used: an image lies outside the file"
                         % harness.native_path(bad_ico),
                         1))
            rows.append(("bad version", ["--jar", good_jar, "--version", "1.2.99999"],
                         "the version \"1.2.99999\" is not", 1))
        else:
            rows.append(("icon for a Linux target", ["--jar", good_jar, "--icon", bad_ico],
                         "are for a Windows target", 1))
            # jlink fails half-way through the layout: nothing of it may stay.
            rows.append(("jlink fails", ["--jar", good_jar, "--runtime", JDK,
                                         "--modules", "no.such.module"], "jlink failed", 1))
        for name, args, expected, code in rows:
            with self.subTest(name):
                out = self.path("dist", "Acme")
                result = self.kit_run("create", "--name", "Acme", "--out", out, *args)
                self.assertEqual(result.code, code, result)
                if "%s" in expected:
                    expected %= harness.native_path(args[1])
                self.assertIn(expected, result.stderr)
                self.assert_no_tree(out)

        with self.subTest("non-empty --out"):
            result = self.kit_run("create", "--name", "Acme", "--jar", good_jar, "--out", full)
            self.assertEqual(result.code, 1, result)
            self.assertIn("is not empty (--force replaces it)", result.stderr)
            self.assertTrue(os.path.exists(os.path.join(full, "keep.txt")))
        with self.subTest("--force replaces a non-empty --out"):
            result = self.kit_run("create", "--name", "Acme", "--jar", good_jar, "--out", full,
                                  "--force")
            self.assertEqual(result.code, 0, result)
            self.assertFalse(os.path.exists(os.path.join(full, "keep.txt")))
            self.assertTrue(os.path.isfile(os.path.join(full, "lib", "Acme.jar")))
            self.assert_no_tree(self.path("none"))
        with self.subTest("jar without Main-Class: a warning"):
            out = self.path("nomain", "Acme")
            result = self.kit_run("create", "--name", "Acme", "--out", out, "--jar",
                                  os.path.join(JAVA, "fixtures", "nomainclass.jar"))
            self.assertEqual(result.code, 0, result)
            self.assertIn("warning: the jar", result.stderr)
            self.assertIn("has no Main-Class", result.stderr)
            self.assertTrue(os.path.isfile(os.path.join(out, "lib", "Acme.jar")))
        for name, args, expected in [
                ("brand: not a PE file", ["--exe", not_pe, "--version", "1.0"],
                 "cannot be branded: it is not a Windows executable (no PE header)"),
                ("brand: bad icon", ["--exe", not_pe, "--icon", bad_ico],
                 "cannot be used: an image lies outside the file")]:
            with self.subTest(name):
                before = read_bytes(not_pe)
                result = self.kit_run("brand", *args)
                self.assertEqual(result.code, 1, result)
                self.assertIn(expected, result.stderr)
                self.assertEqual(read_bytes(not_pe), before)


class PngSplashCreateTest(KitTestCase):
    def test_a_png_splash_and_its_scaled_forms_go_to_lib(self):
        splash = self.write("art/splash.png", png_file(40, 30))
        double = self.write("art/splash@2x.png", png_file(80, 60))
        out = self.path("dist", "Acme")
        result = self.kit_run("create", "--name", "Acme", "--jar",
                              os.path.join(JAVA, "fixtures", "plain.jar"), "--out", out,
                              "--splash", splash)
        self.assertEqual(result.code, 0, result)
        for source, name in ((splash, "Acme.png"), (double, "Acme@2x.png")):
            self.assertEqual(read_bytes(os.path.join(out, "lib", name)), read_bytes(source))
        self.assertFalse(os.path.exists(os.path.join(out, "lib", "Acme.bmp")))
        self.assertFalse(os.path.exists(os.path.join(out, "lib", "Acme@1.5x.png")))
        # The launcher reads them itself: they keep no archive off.
        self.assertNotIn("-useAppCds will be off", result.stdout)


@unittest.skipIf(harness.WINDOWS, "the real JVM and jlink run on Linux")
class LinuxCreateTest(KitTestCase):
    def test_create_with_splash_env_file_and_runtime_then_run(self):
        env = self.write("acme.env", "# Acme\nset DEMO_MESSAGE made by the kit\n"
                         "add EXTEND_COMMAND_LINE fromEnvFile\n")
        splash = self.write("splash.bmp", bmp())
        jars = self.path("jars")
        os.makedirs(os.path.join(jars, "more_jar"))
        shutil.copy(os.path.join(JAVA, "fixtures", "plain.jar"), os.path.join(jars, "more_jar"))
        libs = self.path("libs")
        os.makedirs(libs)
        self.write("libs/libnative.so", b"\x7fELF")
        out = self.path("dist", "Acme")
        result = self.kit_run("create", "--name", "Acme", "--jar", os.path.join(JAVA, "Demo.jar"),
                              "--out", out, "--splash", splash, "--env-file", env, "--jars", jars,
                              "--libs", libs, "--runtime", JDK, "--modules", "java.base")
        self.assertEqual(result.code, 0, result)
        self.assertIn("created %s" % out, result.stdout)
        for rel in ["bin/Acme", "lib/Acme.jar", "lib/jarhelper.jar", "lib/Acme.bmp",
                    "config/Acme.env", "lib/more_jar/plain.jar", "lib/libs_amd64/libnative.so",
                    "lib/java/release"]:
            self.assertTrue(os.path.isfile(os.path.join(out, rel)), rel)
        self.assertTrue(os.access(os.path.join(out, "bin", "Acme"), os.X_OK))
        with open(os.path.join(out, "lib", "Acme.bmp"), "rb") as f:
            self.assertEqual(f.read(), bmp())
        with open(os.path.join(out, "lib", "java", "release"), encoding="utf-8") as f:
            self.assertIn('MODULES="java.base"', f.read())
        self.assertFalse(os.path.exists(os.path.join(out, "lib", "java", "include")))
        # The runtime has its own base class-data archive, as the JDK it came from has.
        self.assertTrue(os.path.isfile(os.path.join(out, "lib", "java", "lib", "server",
                                                    "classes.jsa")))
        self.assert_no_tree(self.path("dist", "none"))

        run = harness.run(os.path.join(out, "bin", "Acme"), ["hello"],
                          unset=("USEJREHOMEDIR", "JAVA_HOME"))
        self.assertEqual(run.code, 0, run)
        self.assertIn("Demo: arg[0]=hello\nDemo: arg[1]=fromEnvFile\n", run.stdout)
        self.assertIn("Demo: DEMO_MESSAGE=made by the kit\n", run.stdout)
        self.assertIn("Demo: java.home=%s\n" % os.path.join(out, "bin", "..", "lib", "java")
                      .replace("/bin/../", "/"), run.stdout.replace("/bin/../", "/"))
        self.assertIn("more_jar/plain.jar", run.stdout)
        self.assertIn("Demo: main returns\n", run.stdout)

    def test_modules_auto_asks_jdeps(self):
        out = self.path("auto", "Plain")
        result = self.kit_run("create", "--name", "Plain", "--out", out, "--jar",
                              os.path.join(JAVA, "fixtures", "plain.jar"), "--runtime", JDK,
                              "--modules", "auto")
        self.assertEqual(result.code, 0, result)
        self.assertIn("asking jdeps", result.stdout)
        # What jdeps finds, and the modules that are loaded by name, which it cannot see.
        with open(os.path.join(out, "lib", "java", "release"), encoding="utf-8") as f:
            modules = [l for l in f.read().splitlines() if l.startswith("MODULES=")]
        self.assertEqual(sorted(modules[0][len("MODULES="):].strip('"').split()),
                         ["java.base", "jdk.charsets", "jdk.crypto.ec", "jdk.localedata",
                          "jdk.unsupported", "jdk.zipfs"])
        run = harness.run(os.path.join(out, "bin", "Plain"), ["x"], unset=("USEJREHOMEDIR",))
        self.assertIn("Plain: main ran with 1 argument(s)\n", run.stdout, run)

    def test_windows_installation_from_a_windows_kit(self):
        windows_kit = self.path("windows-kit")
        make_kit(windows_kit, target_windows=True)
        out = self.path("win", "Acme")
        result = self.kit_run("create", "--target", "windows", "--from", windows_kit, "--name",
                              "Acme", "--jar", os.path.join(JAVA, "Demo.jar"), "--out", out,
                              "--splash", self.write("s.bmp", bmp()))
        self.assertEqual(result.code, 0, result)
        with open(os.path.join(out, "bin", "Acme.exe"), "rb") as f:
            self.assertEqual(f.read(), b"MZ stands in for the Windows launcher")
        for rel in ["lib/Acme.jar", "lib/jarhelper.jar", "lib/Acme.bmp"]:
            self.assertTrue(os.path.isfile(os.path.join(out, rel)), rel)
        result = self.kit_run("create", "--target", "windows", "--from", windows_kit, "--name",
                              "Acme", "--jar", os.path.join(JAVA, "Demo.jar"), "--out",
                              self.path("win2", "Acme"), "--runtime", JDK)
        self.assertEqual(result.code, 1, result)
        self.assertIn("is for Linux x86_64, but the windows launcher needs a Windows x64 runtime",
                      result.stderr)


def check_branding(test, exe, view, original_filename):
    """Both readers see every field, the icon and a manifest."""
    test.assertEqual(view["fixed"], [0xFEEF04BD, 0x00010002, 0x00030000])
    test.assertEqual(view["tables"], ["040904B0"])
    test.assertEqual(view["translation"], "0x0409 0x04b0")
    expected = dict(STRINGS, InternalName=original_filename.split(".")[0],
                    OriginalFilename=original_filename)
    test.assertEqual(view["strings"], expected)
    for i, (_, data) in enumerate(ICON_IMAGES):
        test.assertEqual(view["resources"]["3/%d" % (i + 1)], hashlib.sha256(data).hexdigest())
    test.assertEqual(view["group_count"], len(ICON_IMAGES))
    test.assertIn("asInvoker", view["manifest"])
    test.assertEqual(view["checksum"][0], view["checksum"][1])
    test.assertTrue(view["size_of_image_ok"])
    if harness.WINDOWS:
        probe = harness.run(harness.tool("resource_probe"), [harness.native_path(exe)])
        check_probe(test, probe, expected)


def check_probe(test, probe, expected):
    test.assertIn("fixed: 1.2.3.0 signature feef04bd\n", probe.stdout, probe)
    test.assertIn("translation: 040904b0\n", probe.stdout)
    for key, value in expected.items():
        test.assertIn("string %s=%s\n" % (key, value), probe.stdout)
    test.assertIn("icon 16: id 1, %d bytes\n" % len(ICON_IMAGES[0][1]), probe.stdout)
    test.assertIn("icon 32: id 2, %d bytes\n" % len(ICON_IMAGES[1][1]), probe.stdout)
    test.assertIn("icon: 32x32\n", probe.stdout)


@unittest.skipUnless(harness.WINDOWS, "the Windows launcher under Wine")
class WindowsBrandTest(KitTestCase):
    def brand_args(self):
        args = ["--icon", self.write("acme.ico", ico(ICON_IMAGES))]
        for key, value in FIELDS.items():
            args += [key, value]
        return args

    def test_create_branded_installation_then_launch(self):
        env = self.write("acme.env", "set DEMO_MESSAGE made by the kit\n")
        out = self.path("dist", "Acme")
        result = self.kit_run("create", "--name", "Acme", "--jar",
                              os.path.join(JAVA, "Demo.jar"), "--out", out, "--env-file", env,
                              "--splash", self.write("s.bmp", bmp()), *self.brand_args())
        self.assertEqual(result.code, 0, result)
        exe = os.path.join(out, "bin", "Acme.exe")
        check_branding(self, exe, pefile_view(exe), "Acme.exe")
        for rel in ["lib/Acme.jar", "lib/jarhelper.jar", "lib/Acme.bmp", "config/Acme.env"]:
            self.assertTrue(os.path.isfile(os.path.join(out, rel)), rel)
        # The branded launcher starts the application (the stand-in JVM's runner).
        home = harness.standin_home(self)
        run = harness.run(exe, ["alpha"], extra_env={"USEJREHOMEDIR": harness.native_path(home)})
        jar = harness.native_path(os.path.join(out, "bin")) + "\\..\\lib\\Acme.jar"
        self.assertIn("stand-in JVM: getMainClass(%s, 1)\n" % jar, run.stdout, run)
        self.assertIn("stand-in JVM: arg[0]=alpha\n", run.stdout)

    def test_brand_keeps_the_resources_of_an_exe_that_has_them(self):
        exe = self.path("Probe.exe")
        shutil.copy(harness.tool("resource_probe"), exe)
        before = pefile_view(exe)
        self.assertIn("6/7", before["resources"])  # the string table block of string 101
        result = self.kit_run("brand", "--exe", exe, *self.brand_args())
        self.assertEqual(result.code, 0, result)
        after = pefile_view(exe)
        self.assertEqual(after["resources"]["6/7"], before["resources"]["6/7"])
        self.assertEqual(after["manifest"], before["manifest"])  # kept, not replaced
        check_branding(self, exe, after, "Probe.exe")
        probe = harness.run(exe, ["self"])
        self.assertIn("kept string: kept by branding\n", probe.stdout, probe)
        check_probe(self, probe, dict(STRINGS, OriginalFilename="Probe.exe"))
        # Branding again rewrites the now last resource section in place.
        result = self.kit_run("brand", "--exe", exe, "--version", "1.2.3")
        self.assertEqual(result.code, 0, result)
        again = pefile_view(exe)
        self.assertEqual(again["resources"]["6/7"], before["resources"]["6/7"])
        self.assertEqual(again["strings"]["FileVersion"], "1.2.3")
        self.assertEqual(again["checksum"][0], again["checksum"][1])


def minimal_pe():
    """A PE32+ console program with one code section and no resources, as a linker lays it
    out: headers in 0x200 bytes, the section at RVA 0x1000."""
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", 0x8664, 1, 0, 0, 0, 240, 0x22)
    optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 2, 40, 0x200, 0, 0, 0x1000,
                           0x1000, 0x140000000, 0x1000, 0x200, 6, 0, 0, 0, 6, 0, 0, 0x2000,
                           0x200, 0, 3, 0, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += b"\0" * (16 * 8)
    section = struct.pack("<8sIIIIIIHHI", b".text", 0x10, 0x1000, 0x200, 0x200, 0, 0, 0, 0,
                          0x60000020)
    dos = b"MZ" + b"\0" * 58 + struct.pack("<I", 0x40)
    headers = dos + coff + optional + section
    return headers + b"\0" * (0x200 - len(headers)) + b"\xc3" * 0x200


@unittest.skipIf(harness.WINDOWS, "the Linux tool")
class LinuxBrandTest(KitTestCase):
    def test_linux_tool_brands_a_windows_exe(self):
        exe = self.write("Acme.exe", minimal_pe())
        args = ["--exe", exe, "--icon", self.write("acme.ico", ico(ICON_IMAGES))]
        for key, value in FIELDS.items():
            args += [key, value]
        result = self.kit_run("brand", *args)
        self.assertEqual(result.code, 0, result)
        check_branding(self, exe, pefile_view(exe), "Acme.exe")
        # Again: the resource section is now the last one and is rewritten in place.
        size = os.path.getsize(exe)
        result = self.kit_run("brand", *args)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(os.path.getsize(exe), size)
        check_branding(self, exe, pefile_view(exe), "Acme.exe")


def branded_launcher(directory):
    """A copy of the launcher branded with every field."""
    exe = os.path.join(directory, "Demo.exe")
    shutil.copy(harness.CONFIG["launcher"], exe)
    icon = os.path.join(directory, "acme.ico")
    with open(icon, "wb") as f:
        f.write(ico(ICON_IMAGES))
    args = ["brand", "--exe", harness.native_path(exe), "--icon", harness.native_path(icon)]
    for key, value in FIELDS.items():
        args += [key, value]
    result = harness.run(os.path.join(BUILD, "launcher-kit" + harness.EXE), args)
    if result.code != 0:
        raise AssertionError("brand failed: %r" % result)
    return exe


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class BrandedStandinLaunchTest(test_launch_standin.StandinLaunchTest):
    """The launch and fatal-error cases of the stand-in tests, on the branded launcher."""

    @classmethod
    def setUpClass(cls):
        cls.brand_dir = tempfile.mkdtemp(prefix="launcher-kit-brand-")
        cls.program = branded_launcher(cls.brand_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.brand_dir, ignore_errors=True)


if __name__ == "__main__":
    harness.main()
