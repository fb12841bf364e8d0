"""-useAppCds: an application class-data archive in the user's cache. On Linux with the real
JDK 17 (dynamic archive) and JDK 25 (AOT cache): made on a first run, used on the next, made
anew for a changed jar or a damaged file, quiet on the console, safe with two launches at
once, off when the cache cannot be written. The application sees the same classes and
resources with the option as without it. On Windows, with the stand-in JVM: the options the
launcher chooses for each runtime version."""

import contextlib
import os
import re
import shutil
import signal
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
    """The options createJvm logged, one a line after its heading; sun.java.command left out,
    since it repeats the arguments, which differ from run to run here."""
    lines = log.split("Trying to create JVM, arguments:\n", 1)[1].splitlines()
    options = []
    for line in lines:
        if not line.startswith("-"):
            break
        if not line.startswith("-Dsun.java.command="):
            options.append(line)
    return options


def is_sharing_option(option):
    # The crash report's place is given on every start, archive or not.
    return (option.startswith(("-XX:", "-Xshare", "-Xlog"))
            and not option.startswith("-XX:ErrorFile="))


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
                # The creation's log, in the private directory of the start that began it.
                log = os.path.join(self.cds_dir, name, "aot.log")
                if os.path.isfile(log):
                    with open(log, encoding="utf-8", errors="replace") as f:
                        if "AOTCache creation is complete" in f.read():
                            return True
            return False
        self.assertTrue(harness.wait_for(made, seconds=300), self.cache_files())
        # Until its process has ended, the next start leaves the cache to it.
        self.assertTrue(harness.wait_for(
            lambda: not find_processes("-XX:AOTMode=create", self.cds_dir), seconds=120))

    def key(self):
        return re.findall(r"^Archive key: ([0-9a-f]{16}(?:-[0-9a-f]{16})*)$", self.install.log(),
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
                final = [n for n in self.cache_files() if n.startswith(first_key + ".")
                         and not n.endswith(".sum")]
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
                cds = re.escape(self.cds_dir + "/") + "[0-9a-f]{16}(?:-[0-9a-f]{16}){2}"
                self.assertEqual(on[0], "-Djava.class.path=" + ":".join(
                    [lib + "/Demo.jar", lib + "/jarhelper.jar"]))
                self.assertEqual(on[1:len(off)], off[1:])
                added = on[len(off):]
                # Temporary files in a private directory of the start (mkdtemp's six letters).
                if java_version(home) >= 25:
                    expected = [r"-XX:AOTMode=record",
                                r"-XX:AOTConfiguration=%s\.%s\.\w{6}/aotconf\.tmp" % (cds, pid),
                                r"-Xlog:aot\*=off,cds\*=off"]
                else:
                    temp = re.escape(os.environ.get("TMPDIR", "/tmp").rstrip("/") + "/")
                    expected = [r"-XX:ArchiveClassesAtExit=%s[0-9a-f]{16}(?:-[0-9a-f]{16}){2}"
                                r"\.%s\.\w{6}/archive\.jsa" % (temp, pid),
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


# The most the launcher keeps in a cache directory.
CACHE_BOUND = 256 << 20


def comparable(result, log, demo_only=False):
    """What a run shows, but for the class path the option may shorten and the launcher's own
    trace (the lines of its log)."""
    lines = [line for line in result.stdout.splitlines()
             if not line.startswith("Demo: java.class.path=") and line not in log
             and (not demo_only or line.startswith("Demo: "))]
    return result.code, lines, result.stderr


def find_processes(*words):
    """The ids of running processes whose command line holds every word."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read().decode(errors="replace")
        except OSError:
            continue
        if pid.isdigit() and all(word in line for word in words):
            found.append(int(pid))
    return found


def has_ended(pid):
    """Whether the process has ended: gone, or a zombie that nobody has reaped yet."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return True
    return state in ("Z", "X")


@unittest.skipUnless(RUNTIMES, "needs JDK 17 or 25 on Linux")
class AppCdsSafetyTest(AppCdsCase):
    """With the option on, a start never ends otherwise than without it, and the cache stays
    within its bound, whatever happens to the cache or the archive."""

    def setUp(self):
        super().setUp()
        self.plain_runs = {}

    def env(self, home, **extra):
        env = {"USEJREHOMEDIR": home, "XDG_CACHE_HOME": self.cache}
        env.update(extra)
        return env

    def run_on(self, home, *args, **extra):
        """A run with the option on (set in the environment, so that the application gets the
        same arguments as without it) and its trace in the log."""
        return self.run_app(home, *args, USEAPPCDS="true", DOLOG="appCds", **extra)

    def assert_like_plain(self, home, result, *args, demo_only=False):
        """The same exit code and output as a run without the option."""
        log = self.install.log() or ""
        key = (home, args)
        if key not in self.plain_runs:
            self.plain_runs[key] = self.run_app(home, *args)
            # The run's log stays for the checks that follow.
            with open(self.install.log_path, "w", encoding="utf-8") as f:
                f.write(log)
        plain = self.plain_runs[key]
        self.assertEqual(comparable(result, log, demo_only), comparable(plain, "", demo_only),
                         result)

    def cache_size(self, root=None):
        total = 0
        for dirpath, _, names in os.walk(root or self.cache):
            total += sum(os.path.getsize(os.path.join(dirpath, n)) for n in names)
        return total

    def assert_settled(self):
        """After the work is done: one archive, no temporaries, within the bound."""
        names = self.cache_files()
        self.assertFalse([n for n in names
                          if not n.endswith((".aot", ".jsa", ".sum", ".refused"))], names)
        self.assertLessEqual(len([n for n in names if n.endswith((".aot", ".jsa"))]), 1, names)
        self.assertLessEqual(self.cache_size(), CACHE_BOUND)

    def test_application_arguments_and_flag_dumps_stay_out_of_the_archive_work(self):
        # (arguments, whether only the application's lines are alike: a flag dump shows the
        # archive's own flags)
        rows = [(("--debug",), False), (("-XX:+PrintFlagsFinal",), True)]
        for home in RUNTIMES:
            for args, demo_only in rows:
                with self.subTest(home=home, args=args):
                    shutil.rmtree(self.cache, ignore_errors=True)
                    result = self.run_on(home, *args)
                    self.assert_like_plain(home, result, *args, demo_only=demo_only)
                    self.wait_until_made(home)
                    self.assert_uses_archive(home, *(() if demo_only else args))
                    self.assert_settled()

    def test_a_recording_run_keeps_what_the_vm_says(self):
        # A VM that refuses to start on a first run, while the archive is being recorded: its
        # reason reaches the console as it does without the option.
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                result = self.run_on(home, "-XX:MaxRAM=1k")
                plain = self.run_app(home, "-XX:MaxRAM=1k")
                self.assertIn("Too small maximum heap", plain.stderr, plain)
                self.assertEqual((result.code, result.stderr), (plain.code, plain.stderr),
                                 result)
                self.assertLessEqual(self.cache_size(), CACHE_BOUND)

    def test_module_options_the_vm_makes_no_archive_with(self):
        empty = tempfile.mkdtemp(prefix="launcher-modules-")
        self.addCleanup(shutil.rmtree, empty, ignore_errors=True)
        for home in RUNTIMES:
            for option in ("--limit-modules=java.base,java.logging,java.desktop",
                           "--upgrade-module-path=" + empty, "--patch-module=java.base=" + empty):
                with self.subTest(home=home, option=option):
                    shutil.rmtree(self.cache, ignore_errors=True)
                    for _ in range(2):
                        result = self.run_on(home, option)
                        self.assertEqual(result.code, 0, result)
                        self.assert_like_plain(home, result, option)
                        self.assertIn("No archive: the JVM makes none with: " + option,
                                      self.install.log())
                    self.assertEqual(self.cache_files(), [])

    def test_a_killed_creation_is_cleaned_up_by_the_next_start(self):
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                if java_version(home) >= 25:
                    # The background creation, killed as soon as it runs.
                    self.run_on(home)
                    pids = harness.wait_for(
                        lambda: find_processes("-XX:AOTMode=create", self.cache), seconds=30)
                    self.assertTrue(pids, self.cache_files())
                    for pid in pids:
                        os.kill(pid, signal.SIGKILL)
                    # A killed JVM takes a while to tear down its threads and memory; its
                    # command line is gone before it has ended.
                    self.assertTrue(harness.wait_for(
                        lambda: all(has_ended(pid) for pid in pids), seconds=60), pids)
                else:
                    # The run that would write the archive at its exit.
                    with harness.started(self.install.exe, ["thread:60000"], extra_env=self.env(
                            home, USEAPPCDS="true")) as proc:
                        harness.read_until(proc, "Demo: main returns")
                        proc.kill()
                        proc.communicate()
                left = self.cache_files()
                self.assertTrue(left)
                result = self.run_on(home)
                self.assert_like_plain(home, result)
                self.assertRegex(self.install.log(), "Removed (a temporary|the owner) file of "
                                 "a process that ended")
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                self.assert_settled()

    def test_eight_launches_at_once(self):
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                with contextlib.ExitStack() as stack:
                    procs = [stack.enter_context(harness.started(
                        self.install.exe, [], extra_env=self.env(home, USEAPPCDS="true")))
                        for _ in range(8)]
                    results = [harness.finish(proc) for proc in procs]
                for result in results:
                    self.assert_like_plain(home, result)
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                # Creations still running when the archive was collected have ended now.
                harness.wait_for(lambda: not find_processes("-XX:AOTMode=create", self.cache),
                                 seconds=120)
                self.run_on(home)
                self.assert_settled()

    def test_a_full_file_system(self):
        mount = tempfile.mkdtemp(prefix="launcher-full-")
        self.addCleanup(os.rmdir, mount)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", mount],
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("cannot mount a small file system here")
        self.addCleanup(subprocess.run, ["umount", mount])
        # Full but for a few blocks: an empty file can still be made.
        try:
            with open(os.path.join(mount, "filler"), "wb") as f:
                f.write(b"x" * (2 << 20))
        except OSError:
            pass
        os.remove(os.path.join(mount, "filler"))
        with open(os.path.join(mount, "filler"), "wb") as f:
            f.write(b"x" * ((2 << 20) - 64 * 1024))
        for home in RUNTIMES:
            with self.subTest(home):
                for _ in range(2):
                    result = self.run_on(home, XDG_CACHE_HOME=mount, TMPDIR=mount)
                    self.assert_like_plain(home, result)
                self.assertIn("No archive: too little free space", self.install.log())
                self.assertLessEqual(self.cache_size(mount), 2 << 20)

    def test_a_file_system_filled_while_the_application_runs(self):
        # The cache and the temporary directory on a 200 MiB file system with room enough at
        # the start, filled up while the application runs: the VM still writes its part at exit
        # and the exit code is the application's.
        mount = tempfile.mkdtemp(prefix="launcher-filled-")
        self.addCleanup(os.rmdir, mount)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=200m", "tmpfs", mount],
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("cannot mount a file system here (needs root)")
        self.addCleanup(subprocess.run, ["umount", mount])
        cache, temp = os.path.join(mount, "cache"), os.path.join(mount, "tmp")
        for home in RUNTIMES:
            with self.subTest(home):
                for path in (cache, temp):
                    shutil.rmtree(path, ignore_errors=True)
                    os.makedirs(path)
                with harness.started(self.install.exe, ["thread:2000"], extra_env=self.env(
                        home, USEAPPCDS="true", XDG_CACHE_HOME=cache, TMPDIR=temp)) as proc:
                    head = harness.read_until(proc, "Demo: main returns")
                    filler = os.path.join(mount, "filler")
                    try:
                        with open(filler, "wb") as f:
                            while True:
                                f.write(b"\0" * (1 << 20))
                    except OSError:
                        pass
                    rest = harness.finish(proc)
                rest.stdout = head + rest.stdout
                os.remove(filler)
                self.assert_like_plain(home, rest, "thread:2000")

    def test_the_cache_removed_while_the_application_runs(self):
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                with harness.started(self.install.exe, ["thread:500"], extra_env=self.env(
                        home, USEAPPCDS="true")) as proc:
                    head = harness.read_until(proc, "Demo: main returns")
                    shutil.rmtree(self.cache)
                    rest = harness.finish(proc)
                rest.stdout = head + rest.stdout
                self.assert_like_plain(home, rest, "thread:500")
                result = self.run_on(home)
                self.assert_like_plain(home, result)
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                self.assert_settled()

    def test_a_damaged_archive_body_is_refused_and_made_anew(self):
        # The bytes flipped in the middle keep the size and the magic: the checksum beside the
        # archive finds them.
        for home in RUNTIMES:
            kind = ".aot" if java_version(home) >= 25 else ".jsa"
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                self.run_on(home)
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                [name] = [n for n in self.cache_files() if n.endswith(kind)]
                final = os.path.join(self.cds_dir, name)
                os.chmod(final, 0o644)
                with open(final, "r+b") as f:
                    data = bytearray(f.read())
                    middle = len(data) // 2
                    data[middle:middle + 64] = bytes(b ^ 0x5a for b in data[middle:middle + 64])
                    f.seek(0)
                    f.write(data)
                result = self.run_on(home)
                self.assert_like_plain(home, result)
                self.assertIn("Removed a damaged archive: " + final, self.install.log())
                self.run_on(home)
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                self.assert_settled()

    def test_an_archive_the_vm_does_not_map_is_made_anew_once_then_left_off(self):
        # Another installation's archive, whole and with its own checksum, put in the place of
        # this one's: the VM maps it, finds that the jar differs, and unmaps it again. (JDK 25
        # takes such a cache as it is for this layout.)
        kind = ".jsa"
        for home in [home for home in RUNTIMES if java_version(home) < 25]:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                other = harness.Install(name=self.name)
                self.addCleanup(other.cleanup)
                launch_apps.install_app(other)
                with zipfile.ZipFile(other.path("lib", "Demo.jar"), "a") as jar:
                    jar.writestr("other.txt", "another installation")
                other.run(extra_env=self.env(home, USEAPPCDS="true"), unset=["DOLOG"])
                [foreign] = [n for n in self.cache_files() if n.endswith(kind)]

                def put_foreign_in_place():
                    key = self.key()
                    for name in self.cache_files():
                        if name.startswith(key) and name.endswith((kind, kind + ".sum")):
                            os.remove(os.path.join(self.cds_dir, name))
                    # As it was made: its checksum file records its size and time.
                    for suffix in ("", ".sum"):
                        shutil.copy2(os.path.join(self.cds_dir, foreign + suffix),
                                    os.path.join(self.cds_dir,
                                                 key + foreign[foreign.index("."):] + suffix))

                self.run_on(home)
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                put_foreign_in_place()
                result = self.run_on(home)
                self.assert_like_plain(home, result)
                self.assertIn("The VM did not map the archive: it is made anew once",
                              self.install.log())
                # Made anew, and used.
                self.run_on(home)
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                # Refused a second time: no archive for this key from then on.
                put_foreign_in_place()
                result = self.run_on(home)
                self.assert_like_plain(home, result)
                self.assertIn("no archive for this key", self.install.log())
                before = self.cache_files()
                result = self.run_on(home)
                self.assert_like_plain(home, result)
                self.assertNotRegex(self.install.log(), r"(?m)^(Using|Creating|Recording) ")
                self.assertEqual(self.cache_files(), before)

    def test_a_large_heap_after_the_archive_was_made(self):
        # Past 32 GB the VM cannot compress object pointers, and maps no archive made with
        # them: a heap that large, however it is asked for, has an archive of its own.
        for home in RUNTIMES:
            for option in ("-Xmx40g", "-XX:MaxRAM=200g"):
                with self.subTest(home=home, option=option):
                    shutil.rmtree(self.cache, ignore_errors=True)
                    self.run_on(home)
                    small = self.key()
                    self.wait_until_made(home)
                    self.assert_uses_archive(home)
                    result = self.run_on(home, option)
                    self.assert_like_plain(home, result, option)
                    large = self.key()
                    self.wait_until_made(home)
                    self.assert_uses_archive(home, option)
                    self.assertNotEqual(large, small)
                    self.assertLessEqual(self.cache_size(), CACHE_BOUND)

    def test_a_jar_whose_class_path_names_a_directory(self):
        # (Class-Path of lib/more.jar, the directory that keeps the archive off): the JVM sees
        # these entries whatever the launcher puts on the class path; through a second jar too.
        rows = ["../", "deeper.jar"]
        for home in RUNTIMES:
            for class_path in rows:
                with self.subTest(home=home, class_path=class_path):
                    shutil.rmtree(self.cache, ignore_errors=True)
                    for name, value in (("more.jar", class_path), ("deeper.jar", "../")):
                        with zipfile.ZipFile(self.install.path("lib", name), "w") as z:
                            z.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"
                                       "Class-Path: %s\r\n\r\n" % value)
                    for _ in range(2):
                        result = self.run_on(home)
                        self.assert_like_plain(home, result)
                    self.assertIn("No archive: the class path holds a directory with files to "
                                  "load: " + self.install.path("bin", "..", "lib", "..", ""), self.install.log())
                    self.assertEqual(self.cache_files(), [])
        for name in ("more.jar", "deeper.jar"):
            os.remove(self.install.path("lib", name))

    def test_two_option_sets_started_together_keep_their_own_archives(self):
        # The default collector and the serial one: two keys of one installation and runtime,
        # started at the same moment round after round. Neither start touches the other's
        # files (its archive, its mapping log while it runs), and each maps its own archive.
        option_sets = [(), ("-XX:+UseSerialGC",)]
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                for args in option_sets:
                    self.run_on(home, *args)
                    self.assertTrue(harness.wait_for(lambda: not find_processes(
                        "-XX:AOTMode=create", self.cache), seconds=300))
                for _ in range(20):
                    with contextlib.ExitStack() as stack:
                        procs = [stack.enter_context(harness.started(
                            self.install.exe, list(args),
                            extra_env=self.env(home, USEAPPCDS="true", DOLOG="appCds")))
                            for args in option_sets]
                        results = [harness.finish(proc) for proc in procs]
                    for args, result in zip(option_sets, results):
                        self.assertEqual(result.code, 0, result)
                        self.assertIn("Demo: main returns", result.stdout, result)
                        self.assertRegex(result.stdout, r"(?m)^Using (archive|AOT cache): ",
                                         result)
                        # Nothing of the other key's but what a process that ended left (two
                        # starts may both tidy up after the same one).
                        self.assertNotRegex(result.stdout, r"(?m)^Removed (?!a temporary file "
                                            r"of a process that ended)", result)
                        self.assertNotIn("did not map", result.stdout, result)
                archives = [n for n in self.cache_files() if n.endswith((".jsa", ".aot"))]
                self.assertEqual(len(archives), 2, self.cache_files())
                self.assertLessEqual(self.cache_size(), CACHE_BOUND)

    def killed_on_the_archive(self, home):
        """A start killed while it runs on the archive (the trace that a crash leaves), then
        the next start, which reads that trace: its log."""
        with harness.started(self.install.exe, ["thread:60000"], extra_env=self.env(
                home, USEAPPCDS="true", DOLOG="appCds")) as proc:
            head = harness.read_until(proc, "Demo: main returns")
            self.assertRegex(head, r"(?m)^Using (archive|AOT cache): ")
            proc.kill()
            proc.communicate()
        self.assert_like_plain(home, self.run_on(home))
        log = self.install.log()
        self.assertNotRegex(log, r"(?m)^Using (archive|AOT cache): ")
        return log

    def ended_on_no_such_field(self, home):
        """A start that ends on NoSuchFieldError, which judges the archive at its own exit (its
        log), then the next start."""
        result = self.run_app(home, "-useAppCds", "-doLog", "appCds", "nofield:damaged")
        self.assertIn("NoSuchFieldError: damaged", result.stdout + result.stderr, result)
        log = self.install.log()
        self.assert_like_plain(home, self.run_on(home))
        self.assertNotRegex(self.install.log(), r"(?m)^Using (archive|AOT cache): ")
        return log

    def test_a_start_that_dies_or_fails_to_link_with_the_archive_mapped_drops_it(self):
        # A damaged archive that passes the cheap guard crashes the VM that maps it (the start
        # dies without its exit), or ends the start with NoSuchFieldError: either way the
        # archive is made anew once, and the key is left off the second time. An application's
        # own exception leaves the archive be.
        endings = [(self.killed_on_the_archive, "A start died while the archive was mapped"),
                   (self.ended_on_no_such_field, "A start failed on a class that did not link "
                                                 "while the archive was mapped")]
        for home in RUNTIMES:
            for end, reason in endings:
                with self.subTest(home=home, reason=reason):
                    shutil.rmtree(self.cache, ignore_errors=True)
                    self.run_on(home)
                    self.wait_until_made(home)
                    self.assert_uses_archive(home)
                    result = self.run_app(home, "-useAppCds", "-doLog", "appCds", "throw:own")
                    self.assertIn("IllegalStateException: own", result.stdout + result.stderr,
                                  result)
                    self.assertNotIn("archive was mapped", self.install.log())
                    self.assert_uses_archive(home)
                    for turn in ("made anew once", "no archive for this key"):
                        log = end(home)
                        self.assertIn(reason, log)
                        self.assertIn(turn, log)
                        if turn == "made anew once":
                            self.wait_until_made(home)
                            self.assert_uses_archive(home)
                    result = self.run_on(home)
                    self.assert_like_plain(home, result)
                    self.assertNotRegex(self.install.log(), r"(?m)^(Using|Creating|Recording) ")

    def test_installations_and_runtimes_keep_their_own_archives(self):
        other = harness.Install(name=self.name)
        self.addCleanup(other.cleanup)
        launch_apps.install_app(other)
        first = self.install
        home = RUNTIMES[-1]
        # (installation, runtime) in turn: each made once, then each used.
        turns = [(first, home), (other, home)]
        if len(RUNTIMES) == 2:
            turns.append((first, RUNTIMES[0]))
        try:
            for install, runtime in turns:
                self.install = install
                self.run_on(runtime)
                # The others' archives lie in the same directory: wait for this creation.
                self.assertTrue(harness.wait_for(lambda: not find_processes(
                    "-XX:AOTMode=create", self.cache), seconds=300))
            for install, runtime in turns:
                with self.subTest(install=install.root, runtime=runtime):
                    self.install = install
                    self.assert_uses_archive(runtime)
                    self.assertNotIn("Removed older archive file", self.install.log())
        finally:
            self.install = first
        self.assertLessEqual(self.cache_size(), CACHE_BOUND)


NOBODY = 65534


def as_nobody(*command):
    """Runs the command as uid and gid 65534, another local user."""
    return subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                           "--clear-groups"] + list(command),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


@unittest.skipUnless(RUNTIMES and hasattr(os, "geteuid") and os.geteuid() == 0
                     and shutil.which("setpriv"), "needs JDK 17 or 25 on Linux, root, setpriv")
class AppCdsOtherUserTest(AppCdsCase):
    """Another local user who can write in the shared temporary directory, and who knows the
    key (-doLog appCds) and the process id of a start, as an attacker would."""
    env = AppCdsSafetyTest.env
    run_on = AppCdsSafetyTest.run_on
    assert_like_plain = AppCdsSafetyTest.assert_like_plain

    def setUp(self):
        super().setUp()
        self.plain_runs = {}
        # The cache's parents must let the other user through, as a home directory does.
        os.chmod(self.cache, 0o755)

    def make_shared_tmp(self):
        """A temporary directory every user may write in, as /tmp."""
        path = tempfile.mkdtemp(prefix="launcher-shared-tmp-")
        self.addCleanup(shutil.rmtree, path, ignore_errors=True)
        os.chmod(path, 0o1777)
        return path

    def test_a_file_planted_where_the_archive_is_written_is_left_alone(self):
        for home in RUNTIMES:
            with self.subTest(home):
                shutil.rmtree(self.cache, ignore_errors=True)
                os.makedirs(self.cache, mode=0o755)
                self.shared_tmp = self.make_shared_tmp()
                env = self.env(home, USEAPPCDS="true", DOLOG="createJvm", TMPDIR=self.shared_tmp)
                with harness.started(self.install.exe, ["thread:3000"], extra_env=env) as proc:
                    head = harness.read_until(proc, "Demo: main returns")
                    [written] = [o.split("=", 1)[1] for o in jvm_options(head) if o.startswith(
                        ("-XX:ArchiveClassesAtExit=", "-XX:AOTConfiguration="))]
                    key = os.path.basename(written).split(".")[0]
                    if "." in os.path.basename(os.path.dirname(written)):
                        key = os.path.basename(os.path.dirname(written)).split(".")[0]
                    # The names a start of this key and process would once have written.
                    planted = [os.path.join(self.shared_tmp, "%s.%d.jsa.tmp" % (key, proc.pid))]
                    for path in planted:
                        self.assertEqual(as_nobody("sh", "-c", "printf planted > '%s' && "
                                                   "chmod 666 '%s'" % (path, path)), 0)
                    # Every file the VM writes lies in a directory of this user's alone.
                    for option in jvm_options(head):
                        match = re.match(r"-XX:(?:ArchiveClassesAtExit|AOTConfiguration)=(.*)$",
                                         option) or re.match(r'-Xlog:.*file="([^"]+)"', option)
                        if not match:
                            continue
                        directory = os.path.dirname(match.group(1))
                        self.assertNotIn(directory, (self.shared_tmp, self.cds_dir), option)
                        info = os.lstat(directory)
                        self.assertEqual((info.st_uid, info.st_mode & 0o7777),
                                         (os.geteuid(), 0o700), option)
                    rest = harness.finish(proc)
                rest.stdout = head + rest.stdout
                self.assert_like_plain(home, rest, "thread:3000", demo_only=True)
                for path in planted:
                    with open(path, encoding="ascii") as f:
                        self.assertEqual(f.read(), "planted", path)
                self.wait_until_made(home)
                self.assert_uses_archive(home)
                self.assertEqual(sorted(os.listdir(self.shared_tmp)),
                                 sorted(os.path.basename(p) for p in planted))


    def test_the_cache_is_the_users_alone_whatever_the_umask(self):
        # (what the other user does to the archive, as the archive and its checksum)
        rows = [("another user's, with a matching checksum",
                 lambda path: os.chown(path, NOBODY, NOBODY)),
                ("writable by others", lambda path: os.chmod(path, 0o666))]
        for home in RUNTIMES:
            kind = ".aot" if java_version(home) >= 25 else ".jsa"
            for title, change in rows:
                with self.subTest(home=home, change=title):
                    shutil.rmtree(self.cache, ignore_errors=True)
                    os.makedirs(self.cache, mode=0o755)
                    umask = os.umask(0)
                    try:
                        self.run_on(home)
                        self.wait_until_made(home)
                        self.assert_uses_archive(home)
                    finally:
                        os.umask(umask)
                    for path in (os.path.dirname(self.cds_dir), self.cds_dir):
                        self.assertEqual(os.stat(path).st_mode & 0o777, 0o700, path)
                    self.assertNotEqual(as_nobody("touch", os.path.join(self.cds_dir, "x")), 0)
                    [name] = [n for n in self.cache_files() if n.endswith(kind)]
                    archive = os.path.join(self.cds_dir, name)
                    for path in (archive, archive + ".sum"):
                        change(path)
                    result = self.run_on(home)
                    self.assert_like_plain(home, result)
                    log = self.install.log()
                    self.assertIn("Removed an archive that is not the user's own: " + archive, log)
                    self.assertNotRegex(log, r"(?m)^Using (archive|AOT cache): ")
                    # (The start may have made it anew under the same name: its own, then.)
                    if os.path.exists(archive):
                        info = os.stat(archive)
                        self.assertEqual((info.st_uid, info.st_mode & 0o022), (os.geteuid(), 0))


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
            # The launcher's own splash images keep the archive on.
            ({"lib/Demo.png": "png", "lib/Demo@2x.png": "png"}, None),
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
                        # On JDK 25 the last row's archive may still be in the making.
                        self.assertNotIn("No archive:", log)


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
        return [o for o in harness.standin_options(options_file) if is_sharing_option(o)], result

    def test_options_for_each_runtime_version(self):
        # Wine sets LOCALAPPDATA itself, from its prefix: the key's files lie where it says.
        key = r"[A-Z]:\\.*\\Demo\\cds\\[0-9a-f]{16}(?:-[0-9a-f]{16}){2}"
        rows = [
            ("1.8.0_392", [], "No archive: dynamic archives need Java 13 or later"),
            ("11.0.2", [], "No archive: dynamic archives need Java 13 or later"),
            ("17.0.15", [r"-XX:ArchiveClassesAtExit=[A-Z]:\\.*\\[0-9a-f]{16}(?:-[0-9a-f]{16}){2}"
                         r"\.\d+\.\w{6}\\archive\.jsa", r"-Xshare:auto",
                         r"-Xlog:cds\*=off"], "Creating archive at exit"),
            ("21.0.1", [r"-XX:\+AutoCreateSharedArchive", r"-XX:SharedArchiveFile=%s\.jsa" % key,
                        r"-Xshare:auto", r"-Xlog:cds\*=off"], "Creating archive at exit"),
            ("25.0.3", [r"-XX:AOTMode=record",
                        r"-XX:AOTConfiguration=%s\.\d+\.\w{6}\\aotconf\.tmp" % key,
                        r"-Xlog:aot\*=off,cds\*=off"], "Recording AOT configuration"),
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
