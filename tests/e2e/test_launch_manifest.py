"""The application jar behind the launcher gets what `java -jar` gives it, on the real JDK 17 and
25: the manifest's Add-Opens, Add-Exports, Enable-Native-Access and Launcher-Agent-Class, the
properties sun.java.command and jpackage.app-path (jps names the jar), and on 25 the main
methods that are not static or take no arguments. Each row has its control: the same jar without
the attribute, or the runtime that does not honour it."""

import io
import os
import re
import shutil
import subprocess
import tempfile
import struct
import unittest
import warnings
import zipfile

import harness
import launch_apps

JDK17 = "/usr/lib/jvm/java-17-openjdk-amd64"
JDK25 = "/usr/lib/jvm/temurin-25-jdk-amd64"
RUNTIMES = [home for home in (JDK17, JDK25)
            if not harness.WINDOWS and os.path.exists(os.path.join(home, "lib", "server"))]
NATIVE_WARNING = "WARNING: A restricted method in java.lang.System has been called"
NO_MAIN = "Cannot find main method"

SOURCES = {
    "probe/Probe.java": r"""
package probe;

public class Probe {
    public static void main(String[] args) throws Exception {
        System.out.println("main: first line");
        try {
            java.lang.reflect.Field f = String.class.getDeclaredField("value");
            f.setAccessible(true);
            System.out.println("opens: yes");
        } catch (RuntimeException e) {
            System.out.println("opens: no " + e.getClass().getName());
        }
        try {
            Class<?> util = Class.forName("sun.nio.ch.Util");
            util.getDeclaredMethod("getTemporaryDirectBuffer", int.class).invoke(null, 8);
            System.out.println("exports: yes");
        } catch (IllegalAccessException e) {
            System.out.println("exports: no " + e.getClass().getName());
        }
        System.out.println("sun.java.command=" + System.getProperty("sun.java.command"));
        System.out.println("jpackage.app-path=" + System.getProperty("jpackage.app-path"));
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("load")) {
                System.load(args[i + 1]);
                System.out.println("loaded: " + args[i + 1]);
            } else if (args[i].equals("wait")) {
                java.io.File file = new java.io.File(args[i + 1]);
                System.out.println("waiting");
                while (!file.exists()) {
                    Thread.sleep(50);
                }
            }
        }
    }
}
""",
    "probe/Agent.java": r"""
package probe;

public class Agent {
    public static void agentmain(String args, java.lang.instrument.Instrumentation inst) {
        System.out.println("agent: args=[" + args + "] instrumentation=" + (inst != null));
    }
}
""",
    "probe/NoArgs.java": r"""
package probe;

public class NoArgs {
    static void main() {
        System.out.println("NoArgs: static main()");
    }
}
""",
    "probe/Instance.java": r"""
package probe;

public class Instance extends InstanceBase {
}
""",
    "probe/InstanceBase.java": r"""
package probe;

public class InstanceBase {
    void main(String[] args) {
        System.out.println("Instance: " + getClass().getSimpleName() + " with " + args.length);
    }

    void main() {
        System.out.println("Instance: the main() that main(String[]) comes before");
    }
}
""",
    "probe/Nothing.java": r"""
package probe;

public class Nothing {
    void main(int notArguments) {
    }
}
""",
}


def build_classes(directory):
    """The probe's classes, for Java 8 so that every runtime loads them."""
    src = os.path.join(directory, "src")
    for name, text in SOURCES.items():
        path = os.path.join(src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    out = os.path.join(directory, "classes")
    javac = os.path.join(launch_apps.JDK_HOME, "bin", "javac")
    subprocess.run([javac, "--release", "8", "-nowarn", "-d", out]
                   + [os.path.join(src, n) for n in SOURCES], check=True)
    return out


def build_jni_library(directory):
    """A shared library with nothing in it: loading it is what the JVM warns about."""
    source = os.path.join(directory, "empty.cpp")
    with open(source, "w") as f:
        f.write("int probeNothing() { return 0; }\n")
    library = os.path.join(directory, "libprobe.so")
    subprocess.run(["g++", "-shared", "-fPIC", "-o", library, source], check=True)
    return library


@unittest.skipIf(harness.WINDOWS or not RUNTIMES, "needs a real Java runtime")
class ManifestLaunchTest(harness.InstallTestCase):
    name = "Probe"

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="launcher-manifest-")
        cls.classes = build_classes(cls.work)
        cls.library = build_jni_library(cls.work)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install, app="jarhelper", helper="jarhelper")

    def jar(self, attributes, main="probe.Probe"):
        """lib/Probe.jar with the classes and a manifest of Main-Class and the attributes."""
        manifest = "Manifest-Version: 1.0\r\nMain-Class: %s\r\n" % main
        manifest += "".join("%s: %s\r\n" % pair for pair in attributes)
        path = self.install.path("lib", "Probe.jar")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("META-INF/MANIFEST.MF", manifest + "\r\n")
            for root, _, files in os.walk(self.classes):
                for name in files:
                    full = os.path.join(root, name)
                    z.write(full, os.path.relpath(full, self.classes))
        return path

    def run_probe(self, home, *args):
        return self.install.run(*args, extra_env=launch_apps.runtime_env(home))

    def test_add_opens_and_add_exports(self):
        # attributes, what the probe sees, whether the JVM may print a warning
        rows = [
            ("none (control)", [], "opens: no", "exports: no"),
            ("Add-Opens", [("Add-Opens", "java.base/java.lang")], "opens: yes", "exports: no"),
            ("Add-Exports", [("Add-Exports", "java.base/sun.nio.ch")], "opens: no",
             "exports: yes"),
            ("both, among entries java passes over",
             [("Add-Opens", "java.base  no.such.module/x.y java.base/java.lang=ALL-UNNAMED "
                            "java.base/java.lang"),
              ("add-exports", "java.base/sun.nio.ch")], "opens: yes", "exports: yes"),
        ]
        for home in RUNTIMES:
            for title, attributes, opens, exports in rows:
                with self.subTest(runtime=home, row=title):
                    self.jar(attributes)
                    result = self.run_probe(home)
                    self.assertEqual(result.code, 0, result)
                    self.assertIn(opens, result.stdout)
                    self.assertIn(exports, result.stdout)
                    # java -jar is quiet about the entries it passes over.
                    self.assertNotIn("WARNING", result.stdout + result.stderr)

    def test_launcher_agent_runs_before_main(self):
        for home in RUNTIMES:
            for attributes, agent_ran in (([], False),
                                          ([("Launcher-Agent-Class", "probe.Agent")], True)):
                with self.subTest(runtime=home, agent=agent_ran):
                    self.jar(attributes)
                    result = self.run_probe(home)
                    self.assertEqual(result.code, 0, result)
                    out = result.stdout
                    agent_line = "agent: args=[] instrumentation=true\n"
                    self.assertEqual(agent_line in out, agent_ran, result)
                    if agent_ran:
                        self.assertLess(out.index(agent_line), out.index("main: first line"))

    def test_an_agent_that_cannot_run_ends_the_launch_before_main(self):
        self.jar([("Launcher-Agent-Class", "probe.NoSuchAgent")])
        result = self.run_probe(RUNTIMES[0])
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        self.assertIn("java.lang.ClassNotFoundException: probe.NoSuchAgent", result.stdout)
        self.assertNotIn("main: first line", result.stdout)

    def test_enable_native_access(self):
        # value, runtime, exit code, warning printed, message
        rows = [
            (None, JDK25, 0, True, None),  # control
            ("ALL-UNNAMED", JDK25, 0, False, None),
            ("all-unnamed", JDK25, harness.EXIT_FATAL, False,
             'illegal value "all-unnamed" for Enable-Native-Access manifest attribute. Only '
             "ALL-UNNAMED is allowed"),
            ("all-unnamed", JDK17, 0, False, None),  # 17 knows no such attribute
            ("ALL-UNNAMED", JDK17, 0, False, None),
        ]
        for value, home, code, warns, message in rows:
            if home not in RUNTIMES:
                continue
            with self.subTest(value=value, runtime=home):
                self.jar([("Enable-Native-Access", value)] if value else [])
                result = self.run_probe(home, "load", self.library)
                self.assertEqual(result.code, code, result)
                self.assertEqual(NATIVE_WARNING in result.stderr, warns, result)
                if message:
                    self.assertIn(message + "\n", result.stdout)
                else:
                    self.assertIn("loaded: " + self.library, result.stdout)

    def test_properties_of_a_jar_launch(self):
        jar = self.install.path("lib", "Probe.jar")
        self.jar([])
        for home in RUNTIMES:
            with self.subTest(runtime=home, given="nothing"):
                result = self.run_probe(home, "one", "two words")
                self.assertEqual(result.code, 0, result)
                self.assertIn("sun.java.command=%s one two words\n" % jar, result.stdout)
                self.assertIn("jpackage.app-path=%s\n" % self.install.exe, result.stdout)
            with self.subTest(runtime=home, given="both by the user"):
                result = self.run_probe(home, "-Dsun.java.command=mine.Name",
                                        "-Djpackage.app-path=/elsewhere/app")
                self.assertEqual(result.code, 0, result)
                self.assertIn("sun.java.command=mine.Name\n", result.stdout)
                self.assertIn("jpackage.app-path=/elsewhere/app\n", result.stdout)

    def test_jps_names_the_jar(self):
        self.jar([])
        home = RUNTIMES[0]
        jar = self.install.path("lib", "Probe.jar")
        for args, name in ((["wait"], jar), (["-Dsun.java.command=given.Name", "wait"],
                                             "given.Name")):
            with self.subTest(args=args):
                flag = os.path.join(self.install.root, "stop")
                with harness.started(self.install.exe, args + [flag],
                                     extra_env=launch_apps.runtime_env(home)) as proc:
                    self.assertIn("waiting", harness.read_until(proc, "waiting"))
                    jps = subprocess.run([os.path.join(home, "bin", "jps"), "-l"],
                                         stdout=subprocess.PIPE, universal_newlines=True,
                                         timeout=60).stdout
                    open(flag, "w").close()
                    result = harness.finish(proc)
                os.remove(flag)
                self.assertEqual(result.code, 0, result)
                self.assertRegex(jps, r"(?m)^%d %s" % (proc.pid, re.escape(name)), jps)

    def test_a_jar_without_these_attributes_keeps_its_options_and_log(self):
        home = RUNTIMES[0]
        manifest_options = ("--add-opens=", "--add-exports=", "--enable-native-access=",
                            "-javaagent:")
        self.jar([])
        plain = self.run_probe(home, "-doLog")
        self.assertEqual(plain.code, 0, plain)
        plain_log = self.install.log()
        self.jar([("Add-Opens", "java.base/java.lang"), ("Add-Exports", "java.base/sun.nio.ch"),
                  ("Launcher-Agent-Class", "probe.Agent")])
        marked = self.run_probe(home, "-doLog")
        self.assertEqual(marked.code, 0, marked)
        marked_log = self.install.log()
        plain_options = jvm_options(plain_log)
        marked_options = jvm_options(marked_log)
        self.assertFalse([o for o in plain_options if o.startswith(manifest_options)],
                         plain_options)
        # The attributes add their options and nothing else changes.
        self.assertEqual([o for o in marked_options if not o.startswith(manifest_options)],
                         plain_options)
        self.assertEqual(len(marked_options), len(plain_options) + 3, marked_options)
        for word in ("Add-Opens", "Add-Exports", "Launcher-Agent-Class"):
            self.assertIn(word + ": ", marked_log)
            self.assertNotIn(word, plain_log)

    def test_a_manifest_that_cannot_be_read_is_logged_with_the_jar(self):
        # A directory in the jar's place: JarHelper refuses it; the log says that no manifest
        # option applied, and which jar.
        os.remove(self.install.path("lib", "Probe.jar"))
        self.install.mkdir("lib/Probe.jar")
        result = self.run_probe(RUNTIMES[0], "-doLog", "createJvm")
        self.assertEqual(result.code, harness.EXIT_FATAL, result)
        jar = self.install.path("bin", "..", "lib", "Probe.jar")
        log = self.install.log()
        self.assertIn("Application jar's manifest not read, so none of its Add-Opens, "
                      "Add-Exports, Enable-Native-Access or Launcher-Agent-Class applies: %s\n"
                      % jar, log)
        self.assertIn("Why: it cannot be read\n", log)

    def test_main_forms(self):
        # main class, runtime, exit code, what it prints
        rows = [
            ("probe.NoArgs", JDK25, 0, "NoArgs: static main()\n"),
            ("probe.Instance", JDK25, 0, "Instance: Instance with 2\n"),
            ("probe.NoArgs", JDK17, harness.EXIT_FATAL, NO_MAIN + "\n"),
            ("probe.Instance", JDK17, harness.EXIT_FATAL, NO_MAIN + "\n"),
            ("probe.Nothing", JDK25, harness.EXIT_FATAL, NO_MAIN + "\n"),
        ]
        for main, home, code, line in rows:
            if home not in RUNTIMES:
                continue
            with self.subTest(main=main, runtime=home):
                self.jar([], main=main)
                result = self.run_probe(home, "a", "b")
                self.assertEqual(result.code, code, result)
                self.assertIn(line, result.stdout)


HEAD = "Manifest-Version: 1.0\r\nMain-Class: probe.Probe\r\n"
OPENS = "Add-Opens: java.base/java.lang\r\n"


def wrapped(header):
    """A header in lines of 72 bytes, as jar tools write it."""
    out, at, width = "", 0, 72
    while at < len(header):
        out += ("\r\n " if at else "") + header[at:at + width]
        at, width = at + width, 71
    return out + "\r\n"


def zip_bytes(manifests, classes, name="META-INF/MANIFEST.MF"):
    data = io.BytesIO()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a duplicate name is the point of some rows
        with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
            for text in manifests:
                z.writestr(name, text.encode("utf-8"))
            for root, _, files in os.walk(classes):
                for file in files:
                    full = os.path.join(root, file)
                    z.write(full, os.path.relpath(full, classes))
    return data.getvalue()


def with_forged_end(real, forged):
    """The real zip with a comment that holds the forged zip (its offsets moved to where it
    lies) and two bytes more, so that the forged end record's own comment misses the end."""
    shifted = bytearray(forged)
    end = len(shifted) - 22
    at = len(real)
    shifted[end + 16:end + 20] = struct.pack("<I", struct.unpack("<I", shifted[end + 16:end + 20])[0] + at)
    centre = struct.unpack("<I", shifted[end + 16:end + 20])[0] - at
    while centre < end:
        local = struct.unpack("<I", shifted[centre + 42:centre + 46])[0]
        shifted[centre + 42:centre + 46] = struct.pack("<I", local + at)
        centre += 46 + sum(struct.unpack("<HHH", shifted[centre + 28:centre + 34]))
    comment = bytes(shifted) + b"!!"
    return real[:-2] + struct.pack("<H", len(comment)) + comment


def with_stray_end(real):
    """The zip with a comment that holds an end record naming a directory that is not there."""
    comment = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, 1, 1, 10, 3, 0) + b"!!"
    return real[:-2] + struct.pack("<H", len(comment)) + comment


def past_4gib(zip_data):
    """A writer of the jar followed by a stored entry whose 5 GiB of data are a hole (a sparse
    file: no disk, no time), so that the directory lies past 4 GiB and only zip64 end records
    find it."""
    end = len(zip_data) - 22
    count, size, offset = struct.unpack("<HII", zip_data[end + 10:end + 20])
    entries, directory = zip_data[:offset], zip_data[offset:offset + size]
    name, big = b"filler.bin", 5 << 30
    sizes = struct.pack("<HHQQ", 1, 16, big, big)
    local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF,
                        len(name), len(sizes)) + name + sizes
    directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 45, 45, 0, 0, 0, 0, 0, 0xFFFFFFFF,
                             0xFFFFFFFF, len(name), len(sizes), 0, 0, 0, 0,
                             len(entries)) + name + sizes
    directory_at = len(entries) + len(local) + big
    record_at = directory_at + len(directory)
    tail = directory + struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, count + 1,
                                   count + 1, len(directory), directory_at)
    tail += struct.pack("<IIQI", 0x07064b50, 0, record_at, 1)
    tail += struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)

    def write(path):
        with open(path, "wb") as f:
            f.write(entries + local)
            f.seek(directory_at)
            f.write(tail)
    return write


# title, the jar's bytes (or a writer of the jar) from the classes directory, what our refusal says (None: it starts)
PARITY_ROWS = [
    ("two manifests, Add-Opens in the last", lambda c: zip_bytes([HEAD + "\r\n", HEAD + OPENS + "\r\n"], c), None),
    ("two manifests, Add-Opens in the first", lambda c: zip_bytes([HEAD + OPENS + "\r\n", HEAD + "\r\n"], c), None),
    ("an unterminated last line", lambda c: zip_bytes([HEAD + OPENS.rstrip()], c), None),
    ("an unterminated last line that continues a header",
     lambda c: zip_bytes([HEAD + "Add-Opens: java.base/\r\n java.lang"], c),
     "Invalid or corrupt jarfile: its manifest ends within a continued header line"),
    ("a NUL after the entry", lambda c: zip_bytes([HEAD + "Add-Opens: java.base/java.lang\0\r\n\r\n"], c), None),
    ("a NUL within the entry", lambda c: zip_bytes([HEAD + "Add-Opens: java.base/java.\0lang\r\n\r\n"], c), None),
    ("a tab before the entry", lambda c: zip_bytes([HEAD + "Add-Opens: \tjava.base/java.lang\r\n\r\n"], c), None),
    ("a tab between two entries", lambda c: zip_bytes([HEAD + "Add-Opens: java.base/java.util\tjava.base/java.lang\r\n\r\n"], c), None),
    ("a '/' after the entry", lambda c: zip_bytes([HEAD + "Add-Opens: java.base/java.lang/\r\n\r\n"], c), None),
    ("a package its module lacks", lambda c: zip_bytes([HEAD + "Add-Opens: java.base/no.such.pkg java.base/java.lang\r\n\r\n"], c), None),
    ("1,200 entries, most naming no package",
     lambda c: zip_bytes([HEAD + wrapped("Add-Opens: " + " ".join(["java.base/p%d" % i for i in range(1000)] + ["java.base/java.lang"] * 200)) + "\r\n"], c), None),
    ("a blank Launcher-Agent-Class", lambda c: zip_bytes([HEAD + "Launcher-Agent-Class:   \r\n\r\n"], c),
     "error loading java agent in %(jar)s: its Launcher-Agent-Class names no class"),
    ("the manifest named in lower case", lambda c: zip_bytes([HEAD + OPENS + "\r\n"], c, "meta-inf/manifest.mf"),
     "Invalid or corrupt jarfile: its manifest is not named META-INF/MANIFEST.MF in capitals"),
    ("an end record in the comment, its directory sound",
     lambda c: with_forged_end(zip_bytes([HEAD + OPENS + "\r\n"], c), zip_bytes([HEAD + "\r\n"], c)), None),
    ("a stray end record in the comment",
     lambda c: with_stray_end(zip_bytes([HEAD + OPENS + "\r\n"], c)), None),
    ("a jar past 5 GiB, its directory found through zip64 records",
     lambda c: past_4gib(zip_bytes([HEAD + OPENS + "\r\n"], c)), None),
    ("a script in front of the zip", lambda c: b"#!/bin/sh\nexit 1\n" + zip_bytes([HEAD + OPENS + "\r\n"], c), None),
]


@unittest.skipIf(harness.WINDOWS or not RUNTIMES, "needs a real Java runtime")
class ManifestParityTest(harness.InstallTestCase):
    """Each jar of the table under java -jar and under the launcher, on JDK 17 and 25: both
    start or both refuse, the same opens apply, and where java is quiet so are we."""
    name = "Probe"

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="launcher-parity-")
        cls.classes = build_classes(cls.work)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install, app="jarhelper", helper="jarhelper")

    def test_reads_the_manifest_java_reads(self):
        jar = self.install.path("lib", "Probe.jar")
        for title, make, refusal in PARITY_ROWS:
            made = make(self.classes)
            if callable(made):
                made(jar)
            else:
                with open(jar, "wb") as f:
                    f.write(made)
            for home in RUNTIMES:
                with self.subTest(row=title, runtime=home):
                    java = subprocess.run([os.path.join(home, "bin", "java"), "-jar", jar],
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          universal_newlines=True, timeout=120)
                    ours = self.install.run(extra_env=launch_apps.runtime_env(home))
                    self.assertEqual(java.returncode == 0, refusal is None, java.stderr)
                    self.assertEqual(ours.code == 0, refusal is None, ours)
                    if refusal:
                        shown = self.install.path("bin", "..", "lib", "Probe.jar")
                        self.assertIn(refusal % {"jar": shown} + "\n", ours.stdout)
                        self.assertNotIn("main: first line", ours.stdout)
                        continue
                    opens = [l for l in java.stdout.splitlines() if l.startswith("opens:")]
                    self.assertEqual(len(opens), 1, java.stdout)
                    self.assertIn(opens[0] + "\n", ours.stdout)
                    self.assertNotIn("WARNING", java.stdout + java.stderr)
                    self.assertNotIn("WARNING", ours.stdout + ours.stderr)


def jvm_options(log):
    """The options createJvm logged, one a line after its heading."""
    lines = log.split("Trying to create JVM, arguments:\n", 1)[1].splitlines()
    options = []
    for line in lines:
        if not line.startswith("-"):
            break
        options.append(line)
    return options


if __name__ == "__main__":
    harness.main()
