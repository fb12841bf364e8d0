"""Installation trees with a Java application behind the launcher: the jars the build made
(our helper, the demo application, the small jars of the failure cases) and the runtimes
found on this machine."""

import glob
import os

import harness

JAR_DIR = os.path.join(harness.CONFIG["build_dir"], "java")
FIXTURE_DIR = os.path.join(JAR_DIR, "fixtures")
JDK_HOME = harness.CONFIG["jdk_home"]


def jar(name):
    """A jar of the build: "jarhelper", "Demo", or a fixture such as "fixtures/nomain"."""
    return os.path.join(JAR_DIR, name + ".jar")


def runtimes():
    """Every Java runtime home under /usr/lib/jvm (each once, whatever links name it), the
    build's own JDK first."""
    found, seen = [], set()
    for home in [JDK_HOME] + sorted(glob.glob("/usr/lib/jvm/*")):
        real = os.path.realpath(home)
        if real not in seen and os.path.exists(os.path.join(real, "lib", "server", "libjvm.so")):
            seen.add(real)
            found.append(real)
    return found


def install_app(install, app="Demo", helper="jarhelper"):
    """Puts the application jar in lib/ under the launcher's name, and the helper jar (None:
    no helper) beside it."""
    with open(jar(app), "rb") as f:
        install.write("lib/%s.jar" % install.name, f.read(), "wb")
    if helper:
        with open(jar(helper), "rb") as f:
            install.write("lib/%s.jar" % os.path.basename(helper), f.read(), "wb")


def runtime_env(home=JDK_HOME):
    """The environment form of -useJreHomeDir: the runtime without an argument for main."""
    return {"USEJREHOMEDIR": home}


def demo_lines(result):
    """The demo application's "Demo: key=value" lines as a dict, and its arguments as a list."""
    props, args = {}, []
    for line in result.stdout.splitlines():
        if line.startswith("Demo: arg["):
            args.append(line.split("]=", 1)[1])
        elif line.startswith("Demo: ") and "=" in line:
            key, value = line[len("Demo: "):].split("=", 1)
            props[key] = value
    return props, args
