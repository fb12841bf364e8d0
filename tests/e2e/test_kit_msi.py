"""launcher-kit package --type msi, installed by Wine's msiexec on a fresh prefix: per-user files
under LocalAppData\\Programs, a Start-menu shortcut that lnkinfo reads back to the exe, the keys
of file types, link schemes and the uninstall entry, the installed exe on the stand-in JVM opened
through its registered command (and, with one instance, reaching the running one), 1.1 replacing
1.0 and keeping a file of the user's, msiexec /x leaving nothing of ours, and the signed MSI
passing osslsigncode verify.

The MSI is made by the Linux kit of the same source (the Windows kit has no wixl under Wine);
in a full run the linux preset has built it before this one."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import test_kit
import test_kit_sign

HOST_KIT = os.path.join(harness.CONFIG["source_dir"], "build", "linux", "launcher-kit")
TOOLS = ["wixl", "msibuild", "lnkinfo", "osslsigncode", "openssl", "wineserver"]
MISSING = [t for t in TOOLS if not shutil.which(t)]
if not os.path.isfile(HOST_KIT):
    MISSING.append(HOST_KIT)


def quiet(args, env, timeout=300):
    """A Wine command that may start services: with pipes of ours they would keep the test
    waiting for their end, so its output goes to /dev/null."""
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                          stdin=subprocess.DEVNULL, timeout=timeout).returncode


def run(args, env=None, timeout=300):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                       stdin=subprocess.DEVNULL, timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


@unittest.skipUnless(harness.WINDOWS and not MISSING,
                     "Windows build under Wine with %s" % ", ".join(MISSING or ["-"]))
class MsiPackageTest(test_kit.KitTestCase):
    def setUp(self):
        super().setUp()
        self.prefix = tempfile.mkdtemp(prefix="launcher-msi-prefix-")
        self.addCleanup(shutil.rmtree, self.prefix, ignore_errors=True)
        # Wine's own menu builder would write desktop entries into the host's home.
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", LANG="C.UTF-8",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.env.pop("DISPLAY", None)
        # Registered first: a server that outlived a failed start would stay for good (-p).
        self.addCleanup(quiet, ["wineserver", "-k"], self.env)
        self.assertEqual(quiet(["wineserver", "-p"], self.env), 0)
        self.assertEqual(quiet(["wine", "cmd", "/c", "exit"], self.env), 0)

    def wine(self, *args, extra=None):
        env = dict(self.env, **(extra or {}))
        return run(["wine"] + list(args), env=env, timeout=120)

    def host_kit(self, *args):
        return run([HOST_KIT] + list(args))

    def msi(self, version, pki):
        """A tree made by the host kit around this build's launcher, and its signed MSI."""
        kit = self.path("kit-" + version)
        test_kit.make_kit(kit, target_windows=True)
        tree = self.path("tree-" + version, "Acme")
        code, out = self.host_kit("create", "--target", "windows", "--from", kit, "--name",
                                  "Acme", "--jar", os.path.join(test_kit.JAVA, "Demo.jar"),
                                  "--out", tree, "--version", version, "--company", "Acme Corp",
                                  "--single-instance", "--quiet")
        self.assertEqual(code, 0, out)
        out_file = self.path("Acme-%s.msi" % version)
        code, out = self.host_kit("package", tree, "--type", "msi", "--out", out_file,
                                  "--file-type", "acmedoc:Acme document", "--url-scheme", "acme",
                                  "--desktop-shortcut", "--cert", pki["signer.pem"], "--key",
                                  pki["signer.key"])
        self.assertEqual(code, 0, out)
        return out_file

    def uninstall_entries(self):
        """The uninstall entries of both hives: Windows keeps a per-user product's in HKCU,
        Wine (which runs every user as an administrator) in HKLM."""
        text = ""
        for hive in ("HKCU", "HKLM"):
            text += self.wine("reg", "query", hive + r"\Software\Microsoft\Windows\CurrentVersion"
                              r"\Uninstall", "/s")[1]
        return text

    def reg_default(self, key):
        code, out = self.wine("reg", "query", key, "/ve")
        return out if code == 0 else None

    def test_install_open_upgrade_uninstall(self):
        pki = test_kit_sign.make_pki(self.path())
        first = self.msi("1.0.0", pki)
        second = self.msi("1.1.0", pki)
        for package in (first, second):
            self.assertTrue(test_kit_sign.verify(package, pki["ca.pem"]), package)

        self.assertEqual(quiet(["wine", "msiexec", "/i", first, "/qn"], self.env), 0)
        installs = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Local",
                                          "Programs", "Acme"))
        self.assertEqual(len(installs), 1, installs)
        install = installs[0]
        for rel in ("bin/Acme.exe", "lib/Acme.jar", "lib/jarhelper.jar", "config/Acme.env"):
            self.assertTrue(os.path.isfile(os.path.join(install, rel)), rel)
        self.assertFalse(os.path.exists(os.path.join(install, ".launcher-kit")))

        menu = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Roaming",
                                      "Microsoft", "Windows", "Start Menu", "Programs",
                                      "Acme.lnk"))
        self.assertEqual(len(menu), 1)
        code, out = run(["lnkinfo", menu[0]])
        self.assertEqual(code, 0, out)
        self.assertRegex(out, r"(?i)Local path\s*:\s*C:\\users\\[^\\]+\\AppData\\Local\\Programs"
                              r"\\Acme\\bin\\Acme\.exe")
        self.assertTrue(glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "Desktop",
                                               "Acme.lnk")))

        command = self.reg_default(r"HKCU\Software\Classes\AcmeCorp.Acme.acmedoc\shell\open\command")
        self.assertIsNotNone(command)
        self.assertRegex(command, r'"C:\\users\\[^\\]+\\AppData\\Local\\Programs\\Acme\\bin\\'
                                  r'Acme\.exe" "%1"')
        self.assertIn("AcmeCorp.Acme.acmedoc", self.reg_default(r"HKCU\Software\Classes\.acmedoc"))
        self.assertIn('Acme.exe" "%1"',
                      self.reg_default(r"HKCU\Software\Classes\acme\shell\open\command"))
        code, out = self.wine("reg", "query", r"HKCU\Software\Classes\acme", "/v", "URL Protocol")
        self.assertEqual(code, 0, out)
        out = self.uninstall_entries()
        self.assertIn("DisplayVersion    REG_SZ    1.0.0", out)
        self.assertIn("Publisher    REG_SZ    Acme Corp", out)
        # Wine writes no DisplayIcon; Windows takes it from ARPPRODUCTICON and the Icon table.
        code, out = run(["msiinfo", "export", first, "Property"])
        self.assertIn("ARPPRODUCTICON\tAppIcon.exe", out)
        code, out = run(["msiinfo", "streams", first])
        self.assertIn("Icon.AppIcon.exe", out)

        # The registered command with a document, as Explorer runs it, on the stand-in JVM;
        # then, with the first instance still running, the same command reaches it.
        exe_windows = command.split('"')[1]
        home = harness.standin_home(self)
        release = self.path("release")
        standin = {"USEJREHOMEDIR": harness.native_path(home),
                   "STANDIN_JVM_DESTROY_WAITS_FOR": harness.native_path(release)}
        env = dict(self.env, **standin)
        with subprocess.Popen(["wine", exe_windows, r"C:\docs\first.acmedoc"], env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT) as running:
            try:
                seen = harness.read_until(running, "createApplication(", 120)
                self.assertIn(r"stand-in JVM: arg[0]=C:\docs\first.acmedoc", seen)
                code, out = self.wine(exe_windows, r"C:\docs\second.acmedoc", extra=standin)
                self.assertEqual(code, 0, out)
                self.assertNotIn("main with", out)
                open(release, "w").close()
                rest = running.communicate(timeout=120)[0].decode("utf-8", "replace")
            finally:
                if running.poll() is None:
                    running.kill()
                    running.communicate()
        self.assertRegex(seen + rest, r"processCmdLine\([^)]*\|C:\\docs\\second\.acmedoc\)")

        user_file = os.path.join(install, "notes.txt")
        with open(user_file, "w", encoding="ascii") as f:
            f.write("mine\n")
        self.assertEqual(quiet(["wine", "msiexec", "/i", second, "/qn"], self.env), 0)
        out = self.uninstall_entries()
        self.assertIn("DisplayVersion    REG_SZ    1.1.0", out)
        self.assertNotIn("1.0.0", out)
        self.assertTrue(os.path.isfile(user_file))
        self.assertTrue(os.path.isfile(os.path.join(install, "bin", "Acme.exe")))

        self.assertEqual(quiet(["wine", "msiexec", "/x", second, "/qn"], self.env), 0)
        left = [os.path.relpath(os.path.join(b, n), install)
                for b, ds, ns in os.walk(install) for n in ds + ns]
        self.assertEqual(left, ["notes.txt"])
        self.assertFalse(glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "*",
                                                "*", "Start Menu", "Programs", "Acme.lnk")))
        self.assertFalse(glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "Desktop",
                                                "Acme.lnk")))
        for key in (r"HKCU\Software\Classes\.acmedoc", r"HKCU\Software\Classes\acme",
                    r"HKCU\Software\Classes\AcmeCorp.Acme.acmedoc", r"HKCU\Software\Acme Corp"):
            code, out = self.wine("reg", "query", key)
            self.assertNotEqual(code, 0, key + ": " + out)
        self.assertNotIn("Acme", self.uninstall_entries())


if __name__ == "__main__":
    unittest.main()
