"""-useAppCds: an application class-data archive in the user's cache. On Linux with the real
JDK 17 (dynamic archive) and JDK 25 (AOT cache): made on a first run, used on the next, made
anew for a changed jar or a damaged file, quiet on the console, safe with two launches at
once, off when the cache cannot be written. The application sees the same classes and
resources with the option as without it. On Windows, with the stand-in JVM: the options the
launcher chooses for each runtime version."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import harness
import launch_apps

JDK17 = "/usr/lib/jvm/java-17-openjdk-amd64"
JDK25 = "/usr/lib/jvm/temurin-25-jdk-amd64"
RUNTIMES = [home for home in (JDK17, JDK25)
            if not harness.WINDOWS and os.path.exists(os.path.join(home, "lib", "server"))]


def java_version(home):
    with open(os.path.join(home, "release"), encoding="utf-8") as f:
        return int(re.search(r'^JAVA_VERSION="(\d+)', f.read(), re.M).group(1))


def jvm_options(log):
    """The options createJvm logged, one a line after its heading."""
    lines = log.split("Trying to create JVM, arguments:\n", 1)[1].splitlines()
    options = []
    for line in lines:
        if not line.startswith("-"):
            break
        options.append(line)
    return options


def is_sharing_option(option):
    return option.startswith(("-XX:", "-Xshare", "-Xlog"))


class AppCdsCase(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)
        self.cache = tempfile.mkdtemp(prefix="launcher-cache-")
        self.addCleanup(shutil.rmtree, self.cache, ignore_errors=True)

    @property
    def cds_dir(self):
        return os.path.join(self.cache, self.name, "cds")

    def cache_files(self):
        return sorted(os.listdir(self.cds_dir)) if os.path.isdir(self.cds_dir) else []

    def run_app(self, home, *args, **extra):
        if os.path.exists(self.install.log_path):
            os.remove(self.install.log_path)
        env = {"USEJREHOMEDIR": home, "XDG_CACHE_HOME": self.cache}
        env.update(extra)
        unset = [name for name in ("DOLOG", "USEAPPCDS", "JAVA_TOOL_OPTIONS") if name not in env]
        return self.install.run(*args, extra_env=env, unset=unset)

    def assert_quiet(self, result):
        """Nothing but the application's own lines and the launcher's trace on the console."""
        log = self.install.log() or ""
        for line in result.stdout.splitlines():
            if not line.startswith(("Demo: ", "found ", "missing ", "Finder: ")):
                self.assertIn(line, log, result)
        self.assertEqual(result.stderr, "", result)

    def wait_until_made(self, home):
        """The AOT cache is made in the background after the first run: wait for it."""
        if java_version(home) < 25:
            return
        def made():
            for name in self.cache_files():
                if name.endswith(".aot"):
                    return True
                if name.endswith(".aot.log"):
                    with open(os.path.join(self.cds_dir, name), encoding="utf-8",
                              errors="replace") as f:
                        if "AOTCache creation is complete" in f.read():
                            return True
            return False
        self.assertTrue(harness.wait_for(made, seconds=300), self.cache_files())

    def key(self):
        return re.findall(r"^Archive key: ([0-9a-f]{16}-[0-9a-f]{16})$", self.install.log(),
                          re.M)[-1]

    def assert_uses_archive(self, home, *args):
        """A run that uses the archive: the log says so and the VM loaded main from it."""
        classes = os.path.join(self.install.root, "classes.txt")
        result = self.run_app(home, "-useAppCds", "-doLog", "appCds",
                              "-Xlog:class+load:file=" + classes, *args)
        self.assertIn("Demo: main returns", result.stdout, result)
        self.assertRegex(self.install.log(), r"(?m)^Using (archive|AOT cache): ")
        with open(classes, encoding="utf-8") as f:
            self.assertRegex(f.read(), r"demo\.Demo source: shared objects file")
        self.assert_quiet(result)
        return result


@unittest.skipUnless(RUNTIMES, "needs JDK 17 or 25 on Linux")
class AppCdsTest(AppCdsCase):
    def test_first_run_makes_the_archive_the_next_uses_it_a_changed_jar_a_new_key(self):
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                # Made at System.exit.
                result = self.run_app(home, "-useAppCds", "-doLog", "appCds", "exit:3")
                self.assertEqual(result.code, 3, result)
                self.assertIn("Demo: exiting with 3", result.stdout)
                self.assert_quiet(result)
                first_key = self.key()
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                self.assertEqual(self.key(), first_key)
                final = [n for n in self.cache_files() if n.startswith(first_key + ".")]
                self.assertEqual(len(final), 1, self.cache_files())

                # A changed jar: a new key, the old archive gone; made at DestroyJavaVM.
                jar = self.install.path("lib", "Demo.jar")
                stat = os.stat(jar)
                os.utime(jar, (stat.st_atime, stat.st_mtime + 100))
                result = self.run_app(home, "-useAppCds", "-doLog", "appCds")
                self.assertIn("Demo: main returns", result.stdout, result)
                second_key = self.key()
                self.assertNotEqual(second_key, first_key)
                self.assertIn("Removed older archive file: %s" % os.path.join(
                    self.cds_dir, final[0]), self.install.log())
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                self.assertFalse([n for n in self.cache_files() if n.startswith(first_key)])

    def test_a_damaged_archive_is_ignored_quietly_and_made_anew(self):
        # A cut archive crashes JDK 17's VM: the launcher must not hand it over.
        for home in RUNTIMES:
            kind = ".aot" if java_version(home) >= 25 else ".jsa"
            for damage in ("cut", "overwritten"):
                with self.subTest(home=home, damage=damage):
                    shutil.rmtree(self.cache, ignore_errors=True)
                    self.run_app(home, "-useAppCds")
                    self.wait_until_made(home)
                    self.assert_uses_archive(home)
                    pattern = re.escape(self.key()) + r"\.(\d+)" + re.escape(kind) + "$"
                    [name] = [n for n in self.cache_files() if re.match(pattern, n)]
                    self.assertEqual(int(re.match(pattern, name).group(1)),
                                     os.path.getsize(os.path.join(self.cds_dir, name)))
                    final = os.path.join(self.cds_dir, name)
                    os.chmod(final, 0o644)
                    with open(final, "rb") as f:
                        data = f.read()
                    if damage == "cut":
                        data = data[:len(data) // 2]
                    else:
                        data = (b"not an archive\n" * len(data))[:len(data)]
                    with open(final, "wb") as f:
                        f.write(data)
                    result = self.run_app(home, "-useAppCds", "-doLog", "appCds")
                    self.assertEqual(result.code, 0, result)
                    self.assertIn("Demo: main returns", result.stdout, result)
                    self.assert_quiet(result)
                    self.assertIn("Removed a damaged archive: " + final, self.install.log())
                    self.wait_until_made(home)
                    self.assert_uses_archive(home)

    def test_two_launches_at_once_both_succeed(self):
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                env = {"USEJREHOMEDIR": home, "XDG_CACHE_HOME": self.cache,
                       "USEAPPCDS": "true"}
                with harness.started(self.install.exe, [], extra_env=env) as one, \
                        harness.started(self.install.exe, [], extra_env=env) as two:
                    results = [harness.finish(one), harness.finish(two)]
                for result in results:
                    self.assertEqual(result.code, 0, result)
                    self.assertIn("Demo: main returns", result.stdout, result)
                    self.assertTrue(all(line.startswith("Demo: ")
                                        for line in result.stdout.splitlines()), result)
                    self.assertEqual(result.stderr, "", result)
                self.wait_until_made(home)
                self.assert_uses_archive(home)

    def test_a_cache_that_cannot_be_written_leaves_the_archive_off(self):
        # A file where the cache directory would be: nothing can be made below it.
        blocked = os.path.join(self.cache, "file")
        with open(blocked, "w", encoding="ascii") as f:
            f.write("x\n")
        for home in RUNTIMES:
            with self.subTest(home):
                result = self.run_app(home, "-useAppCds", XDG_CACHE_HOME=blocked)
                self.assertEqual(result.code, 0, result)
                self.assertTrue(all(line.startswith("Demo: ")
                                    for line in result.stdout.splitlines()), result)
                self.assertEqual(result.stderr, "", result)
                self.run_app(home, "-useAppCds", "-doLog", XDG_CACHE_HOME=blocked)
                log = self.install.log()
                self.assertIn("No archive: cannot make the cache directory: %s" % os.path.join(
                    blocked, self.name, "cds"), log)
                self.assertFalse([o for o in jvm_options(log) if is_sharing_option(o)], log)

    def test_option_list_off_is_unchanged_and_on_adds_only_the_archive(self):
        # The environment file's form turns it on for every user.
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                if os.path.exists(self.install.path("config")):
                    shutil.rmtree(self.install.path("config"))
                self.run_app(home, "-doLog", "createJvm")
                off = jvm_options(self.install.log())
                self.assertEqual(self.cache_files(), [])
                self.assertFalse([o for o in off if is_sharing_option(o)], off)
                lib = self.install.path("bin", "..", "lib")
                self.assertEqual(off[0], "-Djava.class.path=" + ":".join(
                    [lib, lib, lib + "/Demo.jar", lib + "/jarhelper.jar"]))

                # The environment file's form turns it on for every user; the file is the
                # launcher's own, so a config/ that holds only it leaves the class path.
                # (A cache of its own: a first run's archive may still be in the making.)
                self.install.write("config/Demo.env", "set USEAPPCDS true\n")
                other_cache = tempfile.mkdtemp(prefix="launcher-cache-")
                self.addCleanup(shutil.rmtree, other_cache, ignore_errors=True)
                self.run_app(home, "-doLog", "createJvm", XDG_CACHE_HOME=other_cache)
                self.assertEqual(jvm_options(self.install.log())[0], "-Djava.class.path=" +
                                 ":".join([lib + "/Demo.jar", lib + "/jarhelper.jar"]))
                # A settings file beside it is a file to load: the archive stays off and the
                # list is as it is without the option.
                self.install.write("config/Demo.env", "set OTHER x\n")
                self.install.write("config/app.properties", "x=1\n")
                self.run_app(home, "-doLog", "createJvm")
                off_with_config = jvm_options(self.install.log())
                self.install.write("config/Demo.env", "set USEAPPCDS true\n")
                self.run_app(home, "-doLog")
                self.assertEqual(jvm_options(self.install.log()), off_with_config)
                self.assertEqual(self.cache_files(), [])
                self.assertIn("No archive: the class path holds a directory with files to load: "
                              + self.install.path("bin", "..", "config"), self.install.log())
                shutil.rmtree(self.install.path("config"))
                self.install.write("lib/Demo.env.txt", "")
                result = self.run_app(home, "-doLog", USEAPPCDS="yes")
                self.assertIn("Demo: main returns", result.stdout, result)
                self.assertEqual(jvm_options(self.install.log()), off)
                self.assertIn("No archive: the class path holds a directory with files to load: "
                              + lib, self.install.log())
                os.remove(self.install.path("lib", "Demo.env.txt"))

                result = self.run_app(home, "-doLog", "createJvm", USEAPPCDS="yes")
                on = jvm_options(self.install.log())
                pid = r"\d+"
                cds = re.escape(self.cds_dir + "/") + "[0-9a-f]{16}-[0-9a-f]{16}"
                self.assertEqual(on[0], "-Djava.class.path=" + ":".join(
                    [lib + "/Demo.jar", lib + "/jarhelper.jar"]))
                self.assertEqual(on[1:len(off)], off[1:])
                added = on[len(off):]
                if java_version(home) >= 25:
                    expected = [r"-XX:AOTMode=record",
                                r"-XX:AOTConfiguration=%s\.%s\.aotconf\.tmp" % (cds, pid),
                                r"-Xlog:aot\*=off,cds\*=off", r"-XX:\+UnlockDiagnosticVMOptions",
                                r"-XX:-DisplayVMOutput"]
                else:
                    expected = [r"-XX:ArchiveClassesAtExit=%s\.%s\.jsa\.tmp" % (cds, pid),
                                r"-Xshare:auto", r"-Xlog:cds\*=off"]
                self.assertEqual(len(added), len(expected), added)
                for option, pattern in zip(added, expected):
                    self.assertRegex(option, "^" + pattern + "$")
                self.assertIn("Demo: main returns", result.stdout, result)


@unittest.skipUnless(RUNTIMES, "needs JDK 17 or 25 on Linux")
class AppCdsPrivateRuntimeTest(AppCdsCase):
    def test_a_jlinked_private_runtime(self):
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                private = self.install.path("lib", "java")
                shutil.rmtree(private, ignore_errors=True)
                # Without --generate-cds-archive: no base archive, which a dynamic archive needs.
                subprocess.run([os.path.join(home, "bin", "jlink"), "--add-modules", "java.base",
                                "--output", private], check=True, stdout=subprocess.DEVNULL)
                result = self.run_app(private, "-useAppCds")
                self.assertIn("Demo: main returns", result.stdout, result)
                self.assertTrue(all(line.startswith("Demo: ")
                                    for line in result.stdout.splitlines()), result)
                self.assertEqual(result.stderr, "", result)
                if java_version(home) >= 25:
                    self.wait_until_made(private)
                    self.assert_uses_archive(private)
                else:
                    self.run_app(private, "-useAppCds", "-doLog", "appCds")
                    self.assertIn("No archive: the runtime has no base CDS archive beside its "
                                  "JVM library: " + private, self.install.log())


def write_plain_class(install, relpath):
    with zipfile.ZipFile(launch_apps.jar("fixtures/plain")) as z:
        install.write(relpath, z.read("fixture/Plain.class"), "wb")


@unittest.skipUnless(RUNTIMES, "needs JDK 17 or 25 on Linux")
class AppCdsLayoutTest(AppCdsCase):
    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install, app="fixtures/finder")
        with open(launch_apps.jar("fixtures/nomain"), "rb") as f:
            self.install.write("lib/more_jar/nomain.jar", f.read(), "wb")
        self.install.write("lib/Demo.bmp", "BM")
        self.install.write("lib/libs_amd64/libnative.so", "")

    def find(self, home, *args):
        wanted = ["resource:settings.properties", "class:fixture.Plain", "class:fixture.NoMain",
                  "resource:images/icon.png"]
        result = self.run_app(home, "-doLog", "appCds", *(list(args) + wanted))
        self.assertIn("Finder: done", result.stdout, result)
        self.assert_quiet(result)
        return sorted(line for line in result.stdout.splitlines()
                      if line.startswith(("found ", "missing ")))

    def test_the_application_finds_the_same_classes_and_resources(self):
        # files added, the directory that keeps the archive off (None: the archive is on)
        rows = [
            ({"config/settings.properties": "a=1\n"}, "config"),
            ({"lib/extra_clp/fixture/Plain.class": None}, "lib/extra_clp"),
            ({"lib/images/icon.png": "png"}, "lib"),
            ({}, None),
        ]
        for home in RUNTIMES:
            for files, blocking in rows:
                with self.subTest(home=home, files=files):
                    for path in ("config", "lib/extra_clp", "lib/images"):
                        shutil.rmtree(self.install.path(path), ignore_errors=True)
                    for relpath, text in files.items():
                        if text is None:
                            write_plain_class(self.install, relpath)
                        else:
                            self.install.write(relpath, text)
                    without = self.find(home)
                    self.assertIn("found class:fixture.NoMain", without)
                    self.assertEqual(self.find(home, "-useAppCds"), without)
                    log = self.install.log()
                    if blocking:
                        directory = self.install.path("bin", "..", *blocking.split("/"))
                        self.assertIn("No archive: the class path holds a directory with files "
                                      "to load: %s\n" % directory, log)
                        self.assertNotIn("Archive key", log)
                    else:
                        self.assertIn("Archive key", log)
                        self.assertNotIn("No archive", log)


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM library is a Windows DLL")
class StandinAppCdsTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)

    def options_for(self, version, java_command=True, base_archives=True):
        home = harness.standin_home(self)
        with open(os.path.join(home, "release"), "w", encoding="ascii") as f:
            f.write('JAVA_VERSION="%s"\n' % version)
        for name in ("classes.jsa", "classes_nocoops.jsa") if base_archives else ():
            with open(os.path.join(home, "bin", "server", name), "wb"):
                pass
        if java_command:
            with open(os.path.join(home, "bin", "java.exe"), "wb"):
                pass
        options_file = os.path.join(home, "options.txt")
        result = self.install.run("-useAppCds", "-doLog", "appCds", extra_env={
            "USEJREHOMEDIR": harness.native_path(home),
            "STANDIN_JVM_OPTIONS_FILE": harness.native_path(options_file)})
        self.assertIn("stand-in JVM: demo/Demo.main", result.stdout, result)
        return [o for o in harness.standin_options(options_file)
                if o.startswith(("-XX:", "-Xshare", "-Xlog"))], result

    def test_options_for_each_runtime_version(self):
        # Wine sets LOCALAPPDATA itself, from its prefix: the key's files lie where it says.
        key = r"[A-Z]:\\.*\\Demo\\cds\\[0-9a-f]{16}-[0-9a-f]{16}"
        rows = [
            ("1.8.0_392", [], "No archive: dynamic archives need Java 13 or later"),
            ("11.0.2", [], "No archive: dynamic archives need Java 13 or later"),
            ("17.0.15", [r"-XX:ArchiveClassesAtExit=%s\.\d+\.jsa\.tmp" % key, r"-Xshare:auto",
                         r"-Xlog:cds\*=off"], "Creating archive at exit"),
            ("21.0.1", [r"-XX:\+AutoCreateSharedArchive", r"-XX:SharedArchiveFile=%s\.jsa" % key,
                        r"-Xshare:auto", r"-Xlog:cds\*=off"], "Creating archive at exit"),
            ("25.0.3", [r"-XX:AOTMode=record", r"-XX:AOTConfiguration=%s\.\d+\.aotconf\.tmp" % key,
                        r"-Xlog:aot\*=off,cds\*=off", r"-XX:\+UnlockDiagnosticVMOptions",
                        r"-XX:-DisplayVMOutput"], "Recording AOT configuration"),
        ]
        for version, patterns, trace in rows:
            with self.subTest(version):
                options, result = self.options_for(version)
                self.assertEqual(len(options), len(patterns), options)
                for option, pattern in zip(options, patterns):
                    self.assertRegex(option, "^" + pattern + "$")
                self.assertIn(trace, result.stdout)

    def test_a_runtime_without_its_java_command_gets_the_dynamic_archive(self):
        options, result = self.options_for("25.0.3", java_command=False)
        self.assertIn("-XX:+AutoCreateSharedArchive", options)
        self.assertIn("No java command for the AOT cache", result.stdout)

    def test_a_runtime_without_base_archives_gets_no_dynamic_archive(self):
        for version in ("17.0.15", "21.0.1"):
            with self.subTest(version):
                options, result = self.options_for(version, base_archives=False)
                self.assertEqual(options, [])
                self.assertIn("No archive: the runtime has no base CDS archive", result.stdout)


if __name__ == "__main__":
    harness.main()
