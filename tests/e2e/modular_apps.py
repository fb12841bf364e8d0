"""A small modular application for the tests, made with the build JDK's javac and jar in a
temporary tree: module a exports pa.Greeter, module b requires a and names pb.Main in its
descriptor. Main prints what java -m sets, one "key=value" line each."""

import os
import shutil
import subprocess
import tempfile

import harness
import launch_apps

JAVAC = os.path.join(launch_apps.JDK_HOME, "bin", "javac")
JAR = os.path.join(launch_apps.JDK_HOME, "bin", "jar")

SOURCES = {
    "a/module-info.java": "module a { exports pa; }\n",
    "a/pa/Greeter.java": """package pa;
public class Greeter {
    public static String greet() { return "greeting from " + Greeter.class.getModule().getName(); }
}
""",
    "b/module-info.java": "module b { requires a; }\n",
    # A module that holds a package of a's: no layer can hold both.
    "c/module-info.java": "module c { exports pa; }\n",
    "c/pa/Dup.java": "package pa;\npublic class Dup {}\n",
    "b/pb/Main.java": """package pb;
public class Main {
    public static void main(String[] args) {
        System.out.println("args=" + String.join("|", args));
        for (String key : new String[] {"sun.java.command", "jdk.module.main",
                "jdk.module.main.class"}) {
            System.out.println(key + "=" + System.getProperty(key));
        }
        System.out.println("module=" + Main.class.getModule().getName());
        System.out.println(pa.Greeter.greet());
        System.out.println("path=" + System.getProperty("jdk.module.path"));
        System.out.println("env=" + System.getenv("MAIN_MODULE"));
    }
}
""",
    # A second main class, which the descriptor does not name.
    "b/pb/Other.java": """package pb;
public class Other {
    public static void main(String[] args) {
        System.out.println("other=" + Other.class.getModule().getName());
    }
}
""",
}

# The lines that java -m and the launcher must print alike.
COMPARED = ("args=", "sun.java.command=", "jdk.module.main=", "jdk.module.main.class=",
            "module=", "greeting from ", "other=")


def compared_lines(text):
    return [line for line in text.splitlines() if line.startswith(COMPARED)]


def build(root):
    """Compiles the modules under root and returns the directory of a.jar and b.jar (b's
    descriptor names pb.Main); c.jar, which splits a's package, goes in the directory beside."""
    src = os.path.join(root, "src")
    for name, text in SOURCES.items():
        path = os.path.join(src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    classes = os.path.join(root, "classes")
    mods = os.path.join(root, "mods")
    os.makedirs(mods)
    for module, main in (("a", None), ("b", "pb.Main"), ("c", None)):
        files = [os.path.join(dirpath, f) for dirpath, _, names in os.walk(os.path.join(src, module))
                 for f in names]
        subprocess.run([JAVAC, "--release", "11", "-p", mods, "-d",
                        os.path.join(classes, module)] + files, check=True, timeout=300)
        target = os.path.join(mods if module != "c" else root, module + ".jar")
        command = [JAR, "--create", "--file", target]
        if main:
            command += ["--main-class", main]
        subprocess.run(command + ["-C", os.path.join(classes, module), "."], check=True,
                       timeout=300)
    return mods


def jlink(home, mods, output, module="b"):
    """A runtime of home's modules and those in mods, made with home's jlink; the JDK's jmods
    where it has them (a JDK without them links from its own image)."""
    path = [mods]
    jmods = os.path.join(home, "jmods")
    if os.path.isdir(jmods):
        path.insert(0, jmods)
    subprocess.run([os.path.join(home, "bin", "jlink"), "--module-path", os.pathsep.join(path),
                    "--add-modules", module, "--output", output], check=True,
                   stdout=subprocess.DEVNULL, timeout=600)
    return output


class ModularApp:
    """The compiled modules in a temporary directory, for a test class."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="launcher-modular-")
        self.mods = build(self.root)
        self.split_jar = os.path.join(self.root, "c.jar")

    def install(self, install, main_module="b", mods=True, helper=True):
        """Lays out lib/mods (a copy of both jars) and the helper, and the environment file's
        MAIN_MODULE (None: no such line)."""
        install.mkdir("lib")
        if mods:
            shutil.copytree(self.mods, install.path("lib", "mods"))
        if helper:
            shutil.copy(launch_apps.jar("jarhelper"), install.path("lib", "jarhelper.jar"))
        if main_module is not None:
            install.write("config/%s.env" % install.name, "set MAIN_MODULE %s\n" % main_module)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class ModularAppCase(harness.InstallTestCase):
    """An installation named Mods, with the modular application made once for the class."""
    name = "Mods"

    @classmethod
    def setUpClass(cls):
        cls.app = ModularApp()

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()
