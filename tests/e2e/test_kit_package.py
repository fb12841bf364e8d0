"""launcher-kit package: every refusal comes before anything is written, with the value and the
rule in its message, each a row of one table."""

import os
import shutil
import subprocess
import unittest

import harness
import test_kit

JAVA = test_kit.JAVA
DEMO_JAR = os.path.join(JAVA, "Demo.jar")


class PackageTestCase(test_kit.KitTestCase):
    def make_tree(self, name="Acme", windows=False, extra=()):
        """An installation that create made, for either target (the other target's launcher is
        a stand-in file from a second kit)."""
        kit = self.tool
        args = []
        if windows != harness.WINDOWS:
            other = self.path("kit-" + ("windows" if windows else "linux"))
            if not os.path.isdir(other):
                test_kit.make_kit(other, target_windows=windows)
            args = ["--from", other]
        out = self.path("trees", name + ("-win" if windows else "-linux"))
        result = self.kit_run("create", "--name", name, "--jar", DEMO_JAR, "--out", out,
                              "--target", "windows" if windows else "linux", *args, *extra,
                              tool=kit)
        self.assertEqual(result.code, 0, result)
        return out


class PackageRefusalTest(PackageTestCase):
    def test_refusals_write_nothing(self):
        linux = self.make_tree()
        windows = self.make_tree(windows=True)
        odd_name = self.make_tree(name="Ac%me")
        underscore = self.make_tree(name="Acme_Two")
        long_name = self.make_tree(name="A" * 65, windows=True)
        bad_id = self.make_tree(name="Badid", windows=True, extra=[
            "--env-file", self.write("id.env", "set APP_USER_MODEL_ID Acme Desk\n")])
        plain_dir = self.path("plain")
        os.makedirs(os.path.join(plain_dir, "bin"))
        marker_only = self.path("marker-only")
        os.makedirs(marker_only)
        self.write("marker-only/.launcher-kit", "made\n")
        existing = self.write("existing.deb", "old")
        bad_ico = self.write("bad.ico", b"\0\0\1\0\1\0" + b"\0" * 16)
        deb = ["--type", "deb", "--version", "1.0", "--company", "Acme", "--maintainer",
               "Acme <packages@acme.example>"]
        msi = ["--type", "msi", "--version", "1.0.0", "--company", "Acme"]
        # name, installation, arguments, expected text (%s: the installation), exit code
        rows = [
            ("unknown type", linux, ["--type", "rpm2"], "--type must be msi or deb, not \"rpm2\""),
            ("no type", linux, [], "package needs --type msi or --type deb"),
            ("not a tree", plain_dir, deb, "%s was not made by launcher-kit create: it has no "
             ".launcher-kit"),
            ("marker without a launcher", marker_only, deb,
             "%s was not made by launcher-kit create: it needs one launcher bin/<Name> with its "
             "jar lib/<Name>.jar, and has 0"),
            ("missing tree", self.path("none"), deb, "the installation %s is not a directory"),
            ("MSI of a Linux tree", linux, msi, "%s holds a Linux launcher (bin/Acme); an MSI "
             "needs a tree made with --target windows"),
            ("deb of a Windows tree", windows, deb, "%s holds a Windows launcher"),
            ("file type with a space", linux, deb + ["--file-type", "ac me"],
             "--file-type \"ac me\" must not hold ' ': a file type becomes a registry key"),
            ("file type with ';'", linux, deb + ["--file-type", "a;b:Acme file"],
             "--file-type \"a;b\" must not hold ';'"),
            ("file type with a quote", windows, msi + ["--file-type", "a\"b"],
             "--file-type \"a\"b\" must not hold '\"'"),
            ("file type with '%'", windows, msi + ["--file-type", "a%b"],
             "--file-type \"a%b\" must not hold '%'"),
            ("file type with '<'", linux, deb + ["--file-type", "a<b"],
             "--file-type \"a<b\" must not hold '<'"),
            ("file type with a control character", linux, deb + ["--file-type", "a\x01b"],
             "must not hold '\\x01'"),
            ("file type description with a quote", windows, msi + ["--file-type", "acme:A \"b\""],
             "--file-type's description \"A \"b\"\" must not hold '\"'"),
            ("file type description with '['", windows, msi + ["--file-type", "acme:[INSTALLDIR]"],
             "must not hold '[': it is syntax in a WiX source, in an MSI formatted field"),
            ("scheme with a space", linux, deb + ["--url-scheme", "my app"],
             "--url-scheme \"my app\" must not hold ' ': a URL scheme holds letters, digits"),
            ("scheme with ';'", windows, msi + ["--url-scheme", "acme;x"],
             "--url-scheme \"acme;x\" must not hold ';'"),
            ("scheme with a digit first", linux, deb + ["--url-scheme", "1acme"],
             "--url-scheme \"1acme\" must start with a letter"),
            ("scheme of the system", linux, deb + ["--url-scheme", "HTTPS"],
             "--url-scheme \"HTTPS\" belongs to the system and the browsers"),
            ("name with '%'", odd_name, deb, "the installation's name \"Ac%me\" must not hold "
             "'%': a Debian package name holds letters, digits, '-' and '+'"),
            ("name with '_' for Debian", underscore, deb,
             "the installation's name \"Acme_Two\" must not hold '_'"),
            ("name too long for the MSI tables", long_name, msi,
             "the installation's name \"%s\" is longer than 64 characters" % ("A" * 65)),
            ("AppUserModelID with a space", bad_id, msi,
             "APP_USER_MODEL_ID in the environment file \"Acme Desk\" must not hold ' '"),
            ("MSI major above 255", windows, msi + ["--version", "256.0.0"],
             "the version \"256.0.0\" is not one an MSI can hold: major.minor.build, at most "
             "255.255.65535"),
            ("MSI minor above 255", windows, msi + ["--version", "1.256.0"],
             "the version \"1.256.0\" is not one an MSI can hold"),
            ("MSI build above 65535", windows, msi + ["--version", "1.2.65536"],
             "the version \"1.2.65536\" is not one an MSI can hold"),
            ("MSI version of four parts", windows, msi + ["--version", "1.2.3.4"],
             "the version \"1.2.3.4\" is not one an MSI can hold"),
            ("Debian version without a digit first", linux, deb + ["--version", "v1"],
             "the version \"v1\" must start with a digit"),
            ("Debian version with a space", linux, deb + ["--version", "1.0 beta"],
             "the version \"1.0 beta\" must not hold ' '"),
            ("description too long", windows, msi + ["--description", "d" * 256],
             "--description is longer than 255 characters"),
            ("company too long", windows, msi + ["--company", "c" * 129],
             "--company is longer than 128 characters"),
            ("company with a line end", linux, deb + ["--company", "Acme\nX"],
             "must not hold the control character \\x0A"),
            ("no version", linux, ["--type", "deb", "--company", "Acme"],
             "package needs --version: a Linux launcher carries none"),
            ("no company", windows, ["--type", "msi", "--version", "1.0"],
             "package needs --company (the publisher): the tree's exe carries none"),
            ("deb without a maintainer", linux, deb[:-2],
             "a .deb needs --maintainer \"Name <address>\""),
            ("maintainer without an address", linux, deb + ["--maintainer", "Acme"],
             "--maintainer \"Acme\" is not \"Name <address>\""),
            ("maintainer for an MSI", windows, msi + ["--maintainer", "A <a@b.example>"],
             "--maintainer is for --type deb"),
            ("bad upgrade code", windows, msi + ["--upgrade-code", "{1234}"],
             "--upgrade-code \"{1234}\" is not a GUID"),
            ("MSI options for a deb", linux, deb + ["--all-users"], "--all-users is for --type msi"),
            ("bad icon", linux, deb + ["--icon", bad_ico], "the icon %s cannot be used"
             % harness.native_path(bad_ico)),
            ("existing --out", linux, deb, "exists (--force replaces it)"),
            ("--out inside the tree", linux, deb, "lies inside the installation it packages"),
            ("unknown option", linux, deb + ["--name", "X"], "unknown option for package: --name"),
        ]
        temp = self.path("tmp")
        os.makedirs(temp)
        for name, tree, args, expected in rows:
            with self.subTest(name):
                out = self.path("out", "acme.pkg")
                if name == "existing --out":
                    out = existing
                elif name == "--out inside the tree":
                    out = os.path.join(tree, "acme.deb")
                os.makedirs(os.path.dirname(out), exist_ok=True)
                before = sorted(os.listdir(os.path.dirname(out)))
                # Wine keeps its own files in TMPDIR: the scratch directory is checked on Linux.
                result = harness.run(self.tool, ["package", harness.native_path(tree), "--out",
                                                  harness.native_path(out)] +
                                     [harness.native_path(a) if a.startswith(self.root) else a
                                      for a in args],
                                     extra_env={} if harness.WINDOWS else {"TMPDIR": temp},
                                     timeout=120)
                self.assertEqual(result.code, 2 if name == "unknown option" else 1, result)
                if "%s" in expected:
                    expected %= harness.native_path(tree)
                self.assertIn(expected, result.stderr)
                self.assertEqual(sorted(os.listdir(os.path.dirname(out))), before)
                self.assertEqual(os.listdir(temp), [])
                with open(existing, encoding="ascii") as f:
                    self.assertEqual(f.read(), "old")


@unittest.skipUnless(not harness.WINDOWS and shutil.which("wixl") and shutil.which("msiinfo"),
                     "the Linux kit with wixl and msiinfo")
class PackageAppUserModelIdTest(PackageTestCase):
    def shortcut_ids(self, tree):
        out = self.path("ids.msi")
        result = self.kit_run("package", tree, "--type", "msi", "--out", out, "--version",
                              "1.0.0", "--company", "Acme Corp.", "--force")
        self.assertEqual(result.code, 0, result)
        r = subprocess.run(["msiinfo", "export", out, "MsiShortcutProperty"],
                           stdout=subprocess.PIPE, timeout=60)
        return r.stdout.decode().replace("\r\n", "\n")

    def test_shortcut_takes_the_environment_files_id_or_the_default(self):
        plain = self.make_tree(windows=True)
        self.assertIn("StartMenuShortcut\tSystem.AppUserModel.ID\tAcmeCorp.Acme\n",
                      self.shortcut_ids(plain))
        named = self.make_tree(name="Named", windows=True, extra=[
            "--env-file", self.write("named.env", "set APP_USER_MODEL_ID Acme.Desk\n")])
        self.assertIn("StartMenuShortcut\tSystem.AppUserModel.ID\tAcme.Desk\n",
                      self.shortcut_ids(named))


if __name__ == "__main__":
    unittest.main()
