"""-useJavaVersion (USEJAVAVERSION): the launcher finds an installed runtime of a fitting version
and machine, in its order (private runtime, -useJreHomeDir, JAVA_HOME, PATH, JAVA_SEARCH_DIRS,
the system's own places), skips what does not fit with its reason, and when nothing fits says
what is needed and what it found."""

import os
import re
import shutil
import struct
import tempfile
import unittest

import harness
import launch_apps
from launch_apps import demo_lines


def runtime_of(feature):
    """The home of a runtime of this feature release under /usr/lib/jvm, or None."""
    for home in launch_apps.runtimes():
        try:
            with open(os.path.join(home, "release"), encoding="utf-8") as f:
                text = f.read()
        except OSError:
            continue
        if re.search(r'^JAVA_VERSION="%d[."]' % feature, text, re.M):
            return home
    return None


JDK17 = runtime_of(17)
JDK25 = runtime_of(25)


def elf_header(machine, elf_class=2):
    """The first 64 bytes of a little-endian ELF shared object for that e_machine."""
    ident = b"\x7fELF" + bytes([elf_class, 1, 1]) + bytes(9)
    return ident + struct.pack("<HHI", 3, machine, 1) + bytes(64 - 16 - 8)


@unittest.skipIf(harness.WINDOWS, "the Windows search runs under Wine: test_java_search_wine")
class JavaSearchTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)
        self.scratch = tempfile.mkdtemp(prefix="launcher-search-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        # A home of its own: no ~/.sdkman and no user vmoptions of the machine's user.
        self.home = os.path.join(self.scratch, "home")
        os.makedirs(self.home)

    def start(self, *args, env_file=None, **settings):
        if env_file is not None:
            self.install.write("config/Demo.env", env_file)
        if os.path.exists(self.install.log_path):
            os.remove(self.install.log_path)
        extra = {"PATH": "/usr/bin:/bin", "HOME": self.home, "NOERRORBOX": "true"}
        extra.update(settings)
        return self.install.run(*args, extra_env=extra, unset=[
            n for n in ("USEJREHOMEDIR", "JAVA_HOME", "DOLOG", "JAVA_SEARCH_DIRS",
                        "JAVA_DOWNLOAD_URL", "XDG_CONFIG_HOME", "JDK_JAVA_OPTIONS",
                        "JAVA_TOOL_OPTIONS", "DISPLAY") if n not in settings])

    def java_home(self, result):
        self.assertEqual(result.code, 0, result)
        props, _ = demo_lines(result)
        return os.path.realpath(props["java.home"])

    def chosen(self):
        found = re.findall(r"^Chosen runtime: (.*)$", self.install.log() or "", re.M)
        return found[-1] if found else None

    def fake_home(self, parent, name, library=None, release=None):
        """parent/name as a runtime home: library is the bytes of its JVM library (or "real" for
        a link to the build's own), release the text of its release file (None: no file)."""
        home = os.path.join(parent, name)
        os.makedirs(os.path.join(home, "lib", "server"))
        target = os.path.join(home, "lib", "server", "libjvm.so")
        if library == "real":
            os.symlink(os.path.join(launch_apps.JDK_HOME, "lib", "server", "libjvm.so"), target)
        elif library is not None:
            with open(target, "wb") as f:
                f.write(library)
        if release is not None:
            with open(os.path.join(home, "release"), "w", encoding="utf-8") as f:
                f.write(release)
        return home

    @unittest.skipUnless(JDK17, "no JDK 17 under /usr/lib/jvm")
    def test_private_runtime_comes_first(self):
        os.symlink(JDK17, self.install.path("lib", "java"))
        result = self.start("-doLog", "javaSearch", USEJAVAVERSION="17+")
        self.assertEqual(self.java_home(result), JDK17)
        self.assertEqual(self.chosen(), self.install.bin + "/../lib/java", self.install.log())

    @unittest.skipUnless(JDK25, "no JDK 25 under /usr/lib/jvm")
    def test_registered_runtimes_give_the_newest_fit(self):
        for given in (["-useJavaVersion", "21+"], ["-useJavaVersion", "17..25"]):
            with self.subTest(given):
                result = self.start(*given, "-doLog", "javaSearch")
                self.assertEqual(self.java_home(result), JDK25)
                self.assertRegex(self.install.log(), r"Candidate: %s \(installed\): Java 25"
                                 % re.escape(JDK25))

    @unittest.skipUnless(JDK17, "no JDK 17 under /usr/lib/jvm")
    def test_java_home_and_path_come_before_the_registered_runtimes(self):
        cases = [
            ("JAVA_HOME", {"JAVA_HOME": JDK17}),
            ("PATH names a runtime's bin", {"PATH": JDK17 + "/bin:/usr/bin:/bin"}),
            ("PATH names a runtime's home", {"PATH": "/usr/bin:" + JDK17}),
        ]
        for title, settings in cases:
            with self.subTest(title):
                result = self.start("-doLog", "javaSearch", USEJAVAVERSION="17+", **settings)
                self.assertEqual(self.java_home(result), JDK17, result)
                self.assertEqual(os.path.realpath(self.chosen()), JDK17)

    @unittest.skipUnless(JDK17, "no JDK 17 under /usr/lib/jvm")
    def test_java_search_dirs_and_what_does_not_fit(self):
        company = os.path.join(self.scratch, "company")
        good = os.path.join(self.scratch, "good")
        os.makedirs(good)
        os.symlink(JDK17, os.path.join(good, "jdk-17"))
        release = 'IMPLEMENTOR="Test"\nJAVA_VERSION="99.0.1"\nOS_ARCH="x86_64"\n'
        fakes = {
            "arm64-library": (elf_header(183), release,
                              "its libjvm.so is built for aarch64, this launcher for x86_64"),
            "x86-library": (elf_header(3, 1), release,
                            "its libjvm.so is built for x86, this launcher for x86_64"),
            "arm64-release": ("real", release.replace("x86_64", "aarch64"),
                              "its release file says OS_ARCH=aarch64, this launcher is x86_64"),
            "no-release": ("real", None, "no release file"),
            "empty-release": ("real", "", "empty release file"),
            "malformed-release": ("real", 'JAVA_VERSION="seventeen"\n',
                                  "malformed JAVA_VERSION in the release file"),
            "binary-release": ("real", "\0\xff=\n=JAVA_VERSION\n" * 50,
                               "no JAVA_VERSION in the release file"),
            "no-library": (None, release, "no JVM library"),
            "text-library": (b"not a library" * 10, release, "library is neither ELF nor PE"),
        }
        for name, (library, text, _) in fakes.items():
            self.fake_home(company, name, library, text)
        # The company's directory first: each of its runtimes is skipped, the next entry wins.
        env = "set JAVA_SEARCH_DIRS %s:$HOME/nothing:%s\n" % (company, good)
        result = self.start("-doLog", "javaSearch", env_file=env, USEJAVAVERSION="17..99")
        self.assertEqual(self.java_home(result), JDK17)
        self.assertEqual(self.chosen(), os.path.join(good, "jdk-17"))
        log = self.install.log()
        for name, (_, _, reason) in fakes.items():
            self.assertIn("Candidate: %s (JAVA_SEARCH_DIRS): " % os.path.join(company, name), log)
            self.assertRegex(log, r"%s \(JAVA_SEARCH_DIRS\): .*skipped, %s\n" % (
                re.escape(os.path.join(company, name)), re.escape(reason)))

        # Nothing fits: every runtime found is listed with its reason, exit -1, no crash.
        # (No machine has a Java 99: nothing else fits either.)
        result = self.start(env_file="set JAVA_SEARCH_DIRS %s\n" % company, USEJAVAVERSION="99")
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        for name, (_, _, reason) in fakes.items():
            self.assertIn(" %s: %s\n" % (os.path.join(company, name), reason), result.stdout)

    @unittest.skipUnless(JDK17, "no JDK 17 under /usr/lib/jvm")
    def test_nothing_fits(self):
        env = "set JAVA_DOWNLOAD_URL https://example.com/java\n"
        result = self.start("-useJavaVersion", "99+", env_file=env)
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        out = result.stdout
        self.assertIn("This application needs Java 99 or later (x86_64), and none was found.",
                      out)
        self.assertIn("Java runtimes found:", out)
        # Each runtime once, under whichever of its names the listing gave first.
        listed = {os.path.realpath(path): (version, reason) for version, path, reason in
                  re.findall(r"^- Java (\S+) \(x86_64\) (.*?): (.*)$", out, re.M)}
        for home in launch_apps.runtimes():
            with open(os.path.join(home, "release"), encoding="utf-8") as f:
                version = re.search(r'^JAVA_VERSION="([^"]*)"', f.read(), re.M).group(1)
            feature = version.split(".")[0]
            self.assertEqual(listed.get(home),
                             (version, "Java %s is not Java 99 or later" % feature), out)
        self.assertIn("Java can be downloaded from https://example.com/java", out)
        self.assertNotIn("Demo: started", out)

    def test_a_malformed_range_is_refused(self):
        for value in ("abc", "21..17", "17.0.2"):
            with self.subTest(value):
                result = self.start(USEJAVAVERSION=value)
                self.assertEqual(result.code, harness.EXIT_FATAL, result)
                self.assertIn('The value of -useJavaVersion (USEJAVAVERSION), "%s", is none of '
                              "the forms 17, 17+ or 17..21" % value, result.stdout)

    @unittest.skipUnless(JDK17, "no JDK 17 under /usr/lib/jvm")
    def test_without_a_range_the_search_is_as_before(self):
        # The PATH walk alone: a runtime's bin on PATH is no home, and nothing else is looked at.
        result = self.start(PATH=JDK17 + "/bin:/usr/bin:/bin")
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        self.assertIn("Cannot load libjvm.so (path set?)", result.stdout)


if __name__ == "__main__":
    harness.main()
