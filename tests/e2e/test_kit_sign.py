"""launcher-kit sign, and signing in create: Authenticode signatures that osslsigncode verifies
against a throwaway CA made here, a password that never reaches a command line, refusals that
leave every file as it was, and brand refusing to void a signature. Under Wine: the Windows kit
without a signer refuses clearly, and a signed launcher still starts."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import test_kit

OSSLSIGNCODE = shutil.which("osslsigncode")
OPENSSL = shutil.which("openssl")
MINGW = shutil.which("x86_64-w64-mingw32-gcc")
PASSWORD = "pa55 w0rd!"


def run(args, **kw):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120, **kw)
    return r.returncode, r.stdout.decode("utf-8", "replace")


def make_pki(root):
    """A CA, a code-signing certificate it issued with its key, the same as PKCS#12 with a
    password, and a key that belongs to no certificate."""
    def openssl(*args):
        code, out = run([OPENSSL] + list(args), cwd=root)
        if code != 0:
            raise AssertionError("openssl %s failed: %s" % (args[0], out))
    with open(os.path.join(root, "ext.cnf"), "w", encoding="ascii") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\n")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
            "ca.pem", "-days", "2", "-subj", "/CN=Throwaway Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key", "-out",
            "signer.csr", "-subj", "/CN=Throwaway Test Signer")
    openssl("x509", "-req", "-in", "signer.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "signer.pem", "-days", "2", "-extfile", "ext.cnf")
    openssl("pkcs12", "-export", "-in", "signer.pem", "-inkey", "signer.key", "-out",
            "signer.p12", "-passout", "pass:" + PASSWORD)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "other.key", "-out", "other.csr",
            "-subj", "/CN=Someone Else")
    return {name: os.path.join(root, name)
            for name in ("ca.pem", "signer.pem", "signer.key", "signer.p12", "other.key")}


def verify(path, ca):
    code, out = run([OSSLSIGNCODE, "verify", "-CAfile", ca, "-in", path])
    return code == 0 and "\nSucceeded" in "\n" + out


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tree_state(root):
    """Every file under root with its digest: what a refusal must leave as it was."""
    state = {}
    for base, _, names in os.walk(root):
        for name in names:
            full = os.path.join(base, name)
            state[os.path.relpath(full, root)] = digest(full)
    return state


class SigningTestCase(test_kit.KitTestCase):
    def kit_run(self, *args, extra_env=None):
        native = [harness.native_path(a) if isinstance(a, str) and a.startswith(self.root)
                  else a for a in args]
        return harness.run(self.tool, native, timeout=600, extra_env=extra_env)


@unittest.skipUnless(not harness.WINDOWS and OSSLSIGNCODE and OPENSSL and MINGW,
                     "signs with the Linux kit; needs osslsigncode, openssl and mingw-w64")
class SignTest(SigningTestCase):
    @classmethod
    def setUpClass(cls):
        cls.shared = tempfile.mkdtemp(prefix="launcher-sign-")
        cls.pki = make_pki(cls.shared)
        # A tiny executable and DLL of our own: the Linux build has no Windows launcher.
        source = os.path.join(cls.shared, "tiny.c")
        with open(source, "w", encoding="ascii") as f:
            f.write("__declspec(dllexport) int tiny(void) { return 7; }\n"
                    "int main(void) { return tiny(); }\n")
        cls.tiny_exe = os.path.join(cls.shared, "tiny.exe")
        cls.tiny_dll = os.path.join(cls.shared, "tiny.dll")
        for out, extra in ((cls.tiny_exe, []), (cls.tiny_dll, ["-shared"])):
            code, text = run([MINGW, "-O2", "-s"] + extra + [source, "-o", out])
            if code != 0:
                raise AssertionError("mingw failed: " + text)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shared, ignore_errors=True)

    def installation(self, name="inst"):
        root = self.path(name)
        os.makedirs(os.path.join(root, "bin"))
        shutil.copy(self.tiny_exe, os.path.join(root, "bin", "Acme.exe"))
        shutil.copy(self.tiny_dll, os.path.join(root, "bin", "launcher_embed.dll"))
        with open(os.path.join(root, "bin", "notes.txt"), "w", encoding="ascii") as f:
            f.write("not signed\n")
        return root

    def pem(self):
        return ["--cert", self.pki["signer.pem"], "--key", self.pki["signer.key"]]

    def test_signs_an_installation_and_a_single_file(self):
        root = self.installation()
        exe = os.path.join(root, "bin", "Acme.exe")
        dll = os.path.join(root, "bin", "launcher_embed.dll")
        # The control: nothing verifies before signing.
        self.assertFalse(verify(exe, self.pki["ca.pem"]))
        notes = digest(os.path.join(root, "bin", "notes.txt"))
        result = self.kit_run("sign", *self.pem(), root)
        self.assertEqual(result.code, 0, result)
        self.assertIn("signed %s" % exe, result.stdout)
        self.assertIn("signed %s" % dll, result.stdout)
        self.assertTrue(verify(exe, self.pki["ca.pem"]))
        self.assertTrue(verify(dll, self.pki["ca.pem"]))
        self.assertEqual(digest(os.path.join(root, "bin", "notes.txt")), notes)
        self.assertEqual([n for n in os.listdir(os.path.join(root, "bin")) if "signing" in n], [])
        # One file, from PKCS#12 with its password in a variable.
        single = self.path("single.exe")
        shutil.copy(self.tiny_exe, single)
        result = self.kit_run("sign", "--pkcs12", self.pki["signer.p12"],
                              "--password-env", "ACME_P12_PASSWORD", single,
                              extra_env={"ACME_P12_PASSWORD": PASSWORD})
        self.assertEqual(result.code, 0, result)
        self.assertTrue(verify(single, self.pki["ca.pem"]))
        # A signed file is signed anew only with --force.
        again = self.kit_run("sign", *self.pem(), single)
        self.assertEqual(again.code, 1, again)
        self.assertIn("is signed already (--force replaces its signature)", again.stderr)
        again = self.kit_run("sign", *self.pem(), "--force", single)
        self.assertEqual(again.code, 0, again)
        self.assertTrue(verify(single, self.pki["ca.pem"]))

    def test_the_password_reaches_the_signer_on_its_input_only(self):
        # A signer in front of the real one records the command line it gets.
        fake_bin = self.path("fake-bin")
        os.makedirs(fake_bin)
        record = self.path("argv.txt")
        wrapper = os.path.join(fake_bin, "osslsigncode")
        with open(wrapper, "w", encoding="ascii") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\nexec "%s" "$@"\n'
                    % (record, OSSLSIGNCODE))
        os.chmod(wrapper, 0o755)
        target = self.path("p12.exe")
        shutil.copy(self.tiny_exe, target)
        result = self.kit_run("sign", "--pkcs12", self.pki["signer.p12"], "--password-env",
                              "ACME_P12_PASSWORD", target,
                              extra_env={"ACME_P12_PASSWORD": PASSWORD,
                                         "PATH": fake_bin + os.pathsep + os.environ["PATH"]})
        self.assertEqual(result.code, 0, result)
        self.assertTrue(verify(target, self.pki["ca.pem"]))
        with open(record, encoding="utf-8") as f:
            argv = f.read()
        self.assertIn("-readpass", argv)
        self.assertIn("sha256", argv)
        self.assertNotIn(PASSWORD, argv)

    def test_refusals_change_nothing(self):
        pki = self.pki
        no_signer_path = self.path("empty-bin")
        os.makedirs(no_signer_path)
        broken = self.installation("broken")
        with open(os.path.join(broken, "bin", "launcher_embed.dll"), "wb") as f:
            f.write(b"MZ but nothing more")
        signed = self.installation("signed")
        code, out = run([OSSLSIGNCODE, "sign", "-h", "sha256", "-certs", pki["signer.pem"],
                         "-key", pki["signer.key"], "-in", self.tiny_exe, "-out",
                         os.path.join(signed, "bin", "Acme.exe.new")])
        self.assertEqual(code, 0, out)
        os.replace(os.path.join(signed, "bin", "Acme.exe.new"),
                   os.path.join(signed, "bin", "Acme.exe"))
        # name, arguments before the path, installation, extra environment, message
        rows = [
            ("key of another certificate", ["--cert", pki["signer.pem"], "--key",
                                            pki["other.key"]], "plain", {},
             "failed: Failed to checking the consistency of a private key"),
            ("wrong PKCS#12 password", ["--pkcs12", pki["signer.p12"], "--password-env", "PW"],
             "plain", {"PW": "not it"}, "(Wrong password?)"),
            ("password variable not set", ["--pkcs12", pki["signer.p12"], "--password-env",
                                           "ACME_UNSET_PASSWORD"], "plain", {},
             "--password-env names ACME_UNSET_PASSWORD, but that variable is not set"),
            ("both key forms", ["--pkcs12", pki["signer.p12"]] + self.pem(), "plain", {},
             "give either --pkcs12 or --cert with --key, not both"),
            ("no key", ["--cert", pki["signer.pem"]], "plain", {},
             "signing needs --cert and --key (PEM files), or --pkcs12"),
            ("missing key file", ["--cert", pki["signer.pem"], "--key", self.path("none.key")],
             "plain", {}, "none.key does not exist or is not a file"),
            ("timestamp that is no URL", self.pem() + ["--timestamp", "file:///etc/passwd"],
             "plain", {}, "--timestamp must be an http:// or https:// address"),
            ("timestamp server that does not answer",
             self.pem() + ["--timestamp", "http://127.0.0.1:9/"], "plain", {}, "failed: "),
            ("no signer on PATH", self.pem(), "plain", {"PATH": no_signer_path},
             "no signer found: install osslsigncode and put it on PATH"),
            ("one file that is no executable", self.pem(), "broken", {},
             "launcher_embed.dll cannot be signed"),
            ("signed already", self.pem(), "signed", {}, "is signed already"),
        ]
        plain = self.installation("plain")
        trees = {"plain": plain, "broken": broken, "signed": signed}
        for name, args, tree, env, message in rows:
            with self.subTest(name):
                before = tree_state(trees[tree])
                result = self.kit_run("sign", *args, trees[tree], extra_env=env)
                self.assertEqual(result.code, 1, result)
                self.assertIn(message, result.stderr)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result)
                self.assertEqual(tree_state(trees[tree]), before)
        # The control: the same tree signs with the right inputs.
        self.assertEqual(self.kit_run("sign", *self.pem(), plain).code, 0)

    def test_signing_keeps_modes_and_refuses_links(self):
        root = self.installation()
        exe = os.path.join(root, "bin", "Acme.exe")
        dll = os.path.join(root, "bin", "launcher_embed.dll")
        os.chmod(exe, 0o755)
        os.chmod(dll, 0o444)
        result = self.kit_run("sign", *self.pem(), root)
        self.assertEqual(result.code, 0, result)
        self.assertTrue(verify(exe, self.pki["ca.pem"]))
        self.assertEqual(os.stat(exe).st_mode & 0o7777, 0o755)
        self.assertEqual(os.stat(dll).st_mode & 0o7777, 0o444)
        # A link, alone or in an installation, is refused: signing would turn it into a copy
        # and leave its target unsigned.
        target = self.path("shared", "Acme.exe")
        os.makedirs(os.path.dirname(target))
        shutil.copy(self.tiny_exe, target)
        linked = self.installation("linked")
        os.remove(os.path.join(linked, "bin", "Acme.exe"))
        os.symlink(target, os.path.join(linked, "bin", "Acme.exe"))
        for path in (linked, os.path.join(linked, "bin", "Acme.exe")):
            with self.subTest(path=path):
                before = tree_state(linked), digest(target)
                result = self.kit_run("sign", *self.pem(), path)
                self.assertEqual(result.code, 1, result)
                self.assertIn("Acme.exe is a symbolic link to %s" % target, result.stderr)
                self.assertEqual((tree_state(linked), digest(target)), before)
                self.assertTrue(os.path.islink(os.path.join(linked, "bin", "Acme.exe")))

    def test_a_password_too_long_for_the_signer_is_refused_with_its_reason(self):
        target = self.path("long.exe")
        shutil.copy(self.tiny_exe, target)
        before = digest(target)
        result = self.kit_run("sign", "--pkcs12", self.pki["signer.p12"], "--password-env",
                              "PW", target, extra_env={"PW": "x" * 5000})
        self.assertEqual(result.code, 1, result)
        self.assertIn("the password in PW is 5000 bytes long; the kit hands the signer at "
                      "most 4096", result.stderr)
        self.assertNotIn("no reason given", result.stderr)
        self.assertEqual(digest(target), before)

    def test_a_file_that_cannot_be_replaced_leaves_every_file_unsigned(self):
        # A shim makes the rename of the second signed copy into place fail, as a file that is
        # in use does on Windows.
        shim_source = self.path("fail_rename.c")
        with open(shim_source, "w", encoding="ascii") as f:
            f.write("""#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
static int endsWith(const char* text, const char* end) {
    size_t a = strlen(text), b = strlen(end);
    return a >= b && strcmp(text + a - b, end) == 0;
}
int rename(const char* from, const char* to) {
    const char* fail = getenv("FAIL_RENAME_TO");
    if (fail && endsWith(from, ".signing") && endsWith(to, fail)) {
        errno = EIO;
        return -1;
    }
    int (*real)(const char*, const char*) =
        (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}
""")
        shim = self.path("fail_rename.so")
        code, text = run(["cc", "-shared", "-fPIC", "-o", shim, shim_source, "-ldl"])
        self.assertEqual(code, 0, text)
        root = self.installation()
        before = tree_state(root)
        env = {"LD_PRELOAD": shim, "FAIL_RENAME_TO": "launcher_embed.dll",
               "ASAN_OPTIONS": "verify_asan_link_order=0"}
        result = self.kit_run("sign", *self.pem(), root, extra_env=env)
        self.assertEqual(result.code, 1, result)
        self.assertIn("cannot replace %s" % os.path.join(root, "bin", "launcher_embed.dll"),
                      result.stderr)
        self.assertEqual(tree_state(root), before)
        self.assertFalse(verify(os.path.join(root, "bin", "Acme.exe"), self.pki["ca.pem"]))
        # The control: without the fault the same tree signs.
        result = self.kit_run("sign", *self.pem(), root, extra_env={"FAIL_RENAME_TO": "x"})
        self.assertEqual(result.code, 0, result)

    def test_brand_keeps_a_signature_unless_forced(self):
        exe = self.path("Acme.exe")
        shutil.copy(self.tiny_exe, exe)
        # The control: an unsigned file brands.
        unsigned = self.path("Unsigned.exe")
        shutil.copy(self.tiny_exe, unsigned)
        self.assertEqual(self.kit_run("brand", "--exe", unsigned, "--version", "1.2").code, 0)
        self.assertEqual(self.kit_run("sign", *self.pem(), exe).code, 0)
        before = digest(exe)
        result = self.kit_run("brand", "--exe", exe, "--version", "1.2")
        self.assertEqual(result.code, 1, result)
        self.assertIn("is signed: branding it would break the signature", result.stderr)
        self.assertEqual(digest(exe), before)
        self.assertTrue(verify(exe, self.pki["ca.pem"]))
        result = self.kit_run("brand", "--exe", exe, "--version", "1.2", "--force")
        self.assertEqual(result.code, 0, result)
        self.assertFalse(verify(exe, self.pki["ca.pem"]))
        self.assertEqual(test_kit.pefile_view(exe)["strings"]["FileVersion"], "1.2")

    def test_create_signs_after_branding(self):
        kit = self.path("winkit")
        test_kit.make_kit(kit, target_windows=True)
        shutil.copy(self.tiny_exe, os.path.join(kit, "bin", "launcher.exe"))
        jar = os.path.join(test_kit.JAVA, "fixtures", "plain.jar")
        out = self.path("dist", "Acme")
        result = self.kit_run("create", "--name", "Acme", "--jar", jar, "--out", out,
                              "--target", "windows", "--from", kit, "--version", "2.0.1",
                              *self.pem())
        self.assertEqual(result.code, 0, result)
        exe = os.path.join(out, "bin", "Acme.exe")
        # Branding after signing would void the signature: it verifies, and holds the version.
        self.assertTrue(verify(exe, self.pki["ca.pem"]))
        self.assertEqual(test_kit.pefile_view(exe)["strings"]["FileVersion"], "2.0.1")
        # Signing a Linux installation is refused before anything is made.
        linux_out = self.path("dist", "Linux")
        result = self.kit_run("create", "--name", "Acme", "--jar", jar, "--out", linux_out,
                              "--target", "linux", *self.pem())
        self.assertEqual(result.code, 1, result)
        self.assertIn("signing is for Windows executables: give --target windows",
                      result.stderr)
        self.assert_no_tree(linux_out)
        # A signing failure leaves no tree either.
        bad_out = self.path("dist", "Bad")
        result = self.kit_run("create", "--name", "Acme", "--jar", jar, "--out", bad_out,
                              "--target", "windows", "--from", kit, "--cert",
                              self.pki["signer.pem"], "--key", self.pki["other.key"])
        self.assertEqual(result.code, 1, result)
        self.assert_no_tree(bad_out)


@unittest.skipUnless(harness.WINDOWS, "the Windows kit and launcher under Wine")
class WindowsSignTest(SigningTestCase):
    def test_without_a_signer_the_kit_refuses(self):
        pki_dir = self.path("pki")
        os.makedirs(pki_dir)
        cert = self.write("pki/cert.pem", "not read before a signer is found")
        key = self.write("pki/key.pem", "not read before a signer is found")
        exe = self.path("Acme.exe")
        shutil.copy(harness.CONFIG["launcher"], exe)
        before = digest(exe)
        result = self.kit_run("sign", "--cert", cert, "--key", key, exe)
        self.assertEqual(result.code, 1, result)
        self.assertIn("no signer found: install osslsigncode (or signtool) and put it on PATH",
                      result.stderr)
        self.assertEqual(digest(exe), before)

    def test_tools_in_the_current_directory_are_never_run(self):
        # A program planted as the signer in the working directory: Windows' own search would
        # run it before PATH. A test tool that ends at once stands in for it.
        work = self.path("work")
        os.makedirs(work)
        planted = os.path.join(work, "osslsigncode.exe")
        shutil.copy(harness.tool("env_tool"), planted)
        cert = self.write("cert.pem", "not read before a signer is found")
        key = self.write("key.pem", "not read before a signer is found")
        exe = self.path("Acme.exe")
        shutil.copy(harness.CONFIG["launcher"], exe)
        before = digest(exe)
        result = harness.run(self.tool, ["sign", "--cert", harness.native_path(cert), "--key",
                                         harness.native_path(key), harness.native_path(exe)],
                             cwd=work, timeout=600)
        self.assertEqual(result.code, 1, result)
        self.assertIn("no signer found: install osslsigncode (or signtool) and put it on PATH",
                      result.stderr)
        self.assertEqual(os.listdir(work), ["osslsigncode.exe"])
        self.assertEqual(digest(exe), before)

    @unittest.skipUnless(OSSLSIGNCODE and OPENSSL, "needs osslsigncode and openssl")
    def test_signed_launcher_starts_and_is_not_branded(self):
        pki = make_pki(self.root)
        install = harness.Install("Demo")
        self.addCleanup(install.cleanup)
        code, out = run([OSSLSIGNCODE, "sign", "-h", "sha256", "-certs", pki["signer.pem"],
                         "-key", pki["signer.key"], "-in", harness.CONFIG["launcher"],
                         "-out", install.exe + ".signed"])
        self.assertEqual(code, 0, out)
        os.replace(install.exe + ".signed", install.exe)
        self.assertTrue(verify(install.exe, pki["ca.pem"]))
        home = harness.standin_home(self)
        result = harness.run_on_standin(install, home, os.path.join(home, "options.txt"))
        self.assertEqual(result.code, 0, result)
        self.assertIn("stand-in JVM: demo/Demo.main with 0 argument(s)", result.stdout)
        before = digest(install.exe)
        result = self.kit_run("brand", "--exe", harness.native_path(install.exe), "--version",
                              "1.0")
        self.assertEqual(result.code, 1, result)
        self.assertIn("is signed: branding it would break the signature", result.stderr)
        self.assertEqual(digest(install.exe), before)


if __name__ == "__main__":
    harness.main()
