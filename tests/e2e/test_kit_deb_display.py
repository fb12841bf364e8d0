"""launcher-kit package --type deb, the way a user's desktop meets it: lintian and
desktop-file-validate pass, dpkg installs into a scratch root (the maintainer scripts refresh
that root's databases), xdg-mime names our entry for the link scheme, the entry's Exec line
starts the application under Xvfb with the WM_CLASS its StartupWMClass names, xdg-open of a
link reaches the running instance's processCmdLine, and a purge leaves nothing of ours."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
import test_kit
import test_kit_package

JDK = harness.CONFIG["jdk_home"] or test_kit.JDK
TOOLS = ["dpkg", "dpkg-deb", "lintian", "desktop-file-validate", "xdg-mime", "xdg-open", "xprop",
         "xdotool", "unshare", "strip", "icotool"]
MISSING = [t for t in TOOLS if not shutil.which(t)]

APP = r"""
package pkgapp;

import java.io.FileOutputStream;
import java.io.PrintStream;
import javax.swing.JFrame;
import javax.swing.SwingUtilities;

public final class Main {
    static synchronized void record(String line) {
        try (PrintStream out = new PrintStream(new FileOutputStream(System.getenv("PKGAPP_OUT"), true),
                true, "UTF-8")) {
            out.println(line);
        } catch (Exception e) {
            throw new RuntimeException(e);
        }
    }

    public static void main(String[] args) {
        record("main: " + String.join("|", args));
        // The toolkit starts on this thread, so the windows' class is this class's name.
        SwingUtilities.invokeLater(() -> {
            JFrame frame = new JFrame("Pkg window");
            frame.setSize(240, 120);
            frame.setVisible(true);
        });
        Thread guard = new Thread(() -> {
            try { Thread.sleep(120000); } catch (InterruptedException e) { }
            System.exit(3);
        });
        guard.setDaemon(true);
        guard.start();
    }

    public static Object[] createApplication(String[] args) {
        return new Object[] {Main.class, new Main()};
    }

    public void processCmdLine(String[] args) {
        record("processCmdLine: " + String.join("|", args));
        // Ends after returning, so that the launch that sent it is answered first.
        for (String a : args)
            if (a.endsWith("quit"))
                new Thread(() -> {
                    try { Thread.sleep(500); } catch (InterruptedException e) { }
                    System.exit(0);
                }).start();
    }
}
"""


def run(args, env=None, timeout=120):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                       timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "replace")


def app_jar(directory):
    src = os.path.join(directory, "src", "pkgapp")
    os.makedirs(src)
    with open(os.path.join(src, "Main.java"), "w", encoding="utf-8") as f:
        f.write(APP)
    classes = os.path.join(directory, "classes")
    code, out = run([os.path.join(JDK, "bin", "javac"), "-d", classes,
                     os.path.join(src, "Main.java")])
    if code != 0:
        raise AssertionError("javac: " + out)
    jar = os.path.join(directory, "pkgapp.jar")
    code, out = run([os.path.join(JDK, "bin", "jar"), "cfe", jar, "pkgapp.Main", "-C", classes,
                     "."])
    if code != 0:
        raise AssertionError("jar: " + out)
    return jar


def files_under(root):
    found = set()
    for base, dirs, names in os.walk(root):
        for name in dirs + names:
            found.add(os.path.relpath(os.path.join(base, name), root))
    return found


@unittest.skipUnless(not harness.WINDOWS and not MISSING and os.geteuid() == 0,
                     "a Linux kit run as root with %s" % ", ".join(MISSING or ["root"]))
class DebPackageTest(test_kit_package.PackageTestCase):
    def in_root(self, args, env=None, popen=False):
        """The command with the scratch root's /opt over the system's, in a mount namespace of
        its own: the entry's absolute paths then lead into the scratch root."""
        wrapped = ["unshare", "-m", "sh", "-c", 'mount --bind "$0" /opt && exec "$@"',
                   os.path.join(self.scratch, "opt")] + args
        if popen:
            return subprocess.Popen(wrapped, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return run(wrapped, env=env)

    def dpkg(self, *args):
        return run(["dpkg", "--root=" + self.scratch, "--force-script-chrootless",
                    "--force-depends", "--log=/dev/null"] + list(args))

    def test_deb_installs_registers_opens_links_and_purges(self):
        # A kit as cmake --install makes it: a stripped launcher.
        launcher = os.path.join(self.kit, "bin", "launcher")
        self.assertEqual(run(["strip", launcher])[0], 0)
        jar = app_jar(self.path("app"))
        env_file = self.write("app.env", "set USEJREHOMEDIR %s\n" % JDK)
        tree = self.path("tree", "Pkgapp")
        made = self.kit_run("create", "--name", "Pkgapp", "--jar", jar, "--out", tree,
                            "--env-file", env_file, "--single-instance", "--quiet")
        self.assertEqual(made.code, 0, made)
        deb = self.path("pkgapp.deb")
        icon = self.write("app.ico", test_kit.ico(test_kit.ICON_IMAGES))
        result = self.kit_run("package", tree, "--type", "deb", "--out", deb, "--version",
                              "1.2.3", "--company", "Acme & Co", "--description",
                              "Opens Acme documents", "--maintainer",
                              "Acme Packages <packages@acme.example>", "--icon", icon,
                              "--file-type", "acmedoc:Acme document", "--url-scheme", "acme")
        self.assertEqual(result.code, 0, result)

        code, out = run(["lintian", "--no-tag-display-limit", deb])
        self.assertEqual(code, 0, out)
        self.assertNotIn("E: ", out)
        extracted = self.path("extracted")
        self.assertEqual(run(["dpkg-deb", "-x", deb, extracted])[0], 0)
        entry = os.path.join(extracted, "usr", "share", "applications", "pkgapp.desktop")
        code, out = run(["desktop-file-validate", entry])
        self.assertEqual((code, out), (0, ""))
        with open(entry, encoding="utf-8") as f:
            fields = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.assertEqual(fields["StartupWMClass"], "pkgapp-Main")
        self.assertEqual(fields["MimeType"], "application/x-pkgapp-acmedoc;x-scheme-handler/acme;")
        self.assertEqual(fields["Exec"], "/opt/pkgapp/bin/Pkgapp %U")
        for size in (16, 32):
            self.assertTrue(os.path.isfile(os.path.join(
                extracted, "usr", "share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                "pkgapp.png")))

        # A scratch root that dpkg knows as one.
        self.scratch = self.path("root")
        for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "usr/share/applications",
                  "usr/share/mime/packages"):
            os.makedirs(os.path.join(self.scratch, d))
        for f in ("var/lib/dpkg/status", "var/lib/dpkg/available"):
            open(os.path.join(self.scratch, f), "w").close()
        # As on a system, where shared-mime-info owns the definitions' directory and keeps it
        # when our package leaves.
        with open(os.path.join(self.scratch, "usr/share/mime/packages/other.xml"), "w",
                  encoding="utf-8") as f:
            f.write('<?xml version="1.0"?>\n<mime-info xmlns="http://www.freedesktop.org/'
                    'standards/shared-mime-info">\n<mime-type type="application/x-other">'
                    '<glob pattern="*.other"/></mime-type>\n</mime-info>\n')
        before = files_under(self.scratch)
        code, out = self.dpkg("-i", deb)
        self.assertEqual(code, 0, out)
        share = os.path.join(self.scratch, "usr", "share")
        self.assertTrue(os.path.isfile(os.path.join(self.scratch, "opt", "pkgapp", "bin",
                                                    "Pkgapp")))
        self.assertEqual(os.readlink(os.path.join(self.scratch, "usr", "bin", "pkgapp")),
                         "/opt/pkgapp/bin/Pkgapp")
        # What the maintainer script's refresh made of the entry and the type.
        with open(os.path.join(share, "applications", "mimeinfo.cache"), encoding="utf-8") as f:
            self.assertIn("x-scheme-handler/acme=pkgapp.desktop", f.read())
        self.assertTrue(os.path.isfile(os.path.join(share, "mime", "application",
                                                    "x-pkgapp-acmedoc.xml")))

        home = self.path("home")
        os.makedirs(home)
        out_file = self.path("app-out.txt")
        env = dict(os.environ, XDG_DATA_DIRS=share, HOME=home, XDG_DATA_HOME=home + "/data",
                   XDG_CONFIG_HOME=home + "/config", XDG_CONFIG_DIRS=home + "/etc",
                   PKGAPP_OUT=out_file)
        for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                     "KDE_FULL_SESSION", "BROWSER"):
            env.pop(name, None)
        code, out = run(["xdg-mime", "query", "default", "x-scheme-handler/acme"], env=env)
        self.assertEqual((code, out.strip()), (0, "pkgapp.desktop"))

        # The Exec line as the desktop runs it, with a document for %U.
        document = self.write("report.acmedoc", "text")
        exec_line = fields["Exec"].replace("%U", document).split()
        first = self.in_root(exec_line, env=env, popen=True)
        try:
            windows = harness.wait_for(lambda: harness.x_windows("--name", "Pkg window"), 90)
            self.assertTrue(windows, "no window")
            code, out = run(["xprop", "-id", windows[0], "WM_CLASS"])
            self.assertIn('"pkgapp-Main", "pkgapp-Main"', out)
            self.assertIn(fields["StartupWMClass"], out.split("=", 1)[1])

            def recorded():
                if not os.path.exists(out_file):
                    return ""
                with open(out_file, encoding="utf-8") as f:
                    return f.read()
            self.assertTrue(harness.wait_for(lambda: "main: " + document in recorded(), 60),
                            recorded())
            # A link opened by the system reaches the running instance (after the directory it
            # was opened from).
            code, out = self.in_root(["xdg-open", "acme://open/item?id=7"], env=env)
            self.assertEqual(code, 0, out)
            self.assertTrue(harness.wait_for(
                lambda: "|acme://open/item?id=7\n" in recorded(), 60), recorded())
            self.assertIn("processCmdLine: ", recorded())
            code, out = self.in_root(["xdg-open", "acme://quit"], env=env)
            self.assertEqual(code, 0, out)
            self.assertEqual(first.wait(60), 0)
        finally:
            if first.poll() is None:
                first.kill()
                first.wait()
        self.assertEqual(recorded().count("main: "), 1, recorded())

        code, out = self.dpkg("--purge", "pkgapp")
        self.assertEqual(code, 0, out)
        left = {p for p in files_under(self.scratch) - before if not p.startswith("var/lib/dpkg")}
        # The refreshed databases stay (they are the system's), without a word of ours.
        ours = [p for p in left if "pkgapp" in p or "acme" in p]
        self.assertEqual(ours, [])
        with open(os.path.join(share, "applications", "mimeinfo.cache"), encoding="utf-8") as f:
            self.assertNotIn("pkgapp", f.read())
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "opt", "pkgapp")))


if __name__ == "__main__":
    unittest.main()
