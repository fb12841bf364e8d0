"""JRE homes for the JVM tests: a directory with the JVM library where this target looks for
it (the real libjvm.so on Linux, our stand-in jvm.dll on Windows), without it, or with a file
there that is no library."""

import os

import harness
import launch_apps

LIBRARY_REL = ["bin", "server", "jvm.dll"] if harness.WINDOWS else ["lib", "server", "libjvm.so"]
STANDIN_DLL = os.path.join(harness.CONFIG["build_dir"], "tests", "standin_jvm", "jvm.dll")


def make_home(install, name, kind="good", release_modules=None):
    """install/<name> as a JRE home of the kind "good", "missing" or "broken"; with
    release_modules, a release file listing them. Returns the home as the program sees it."""
    home = install.mkdir(name)
    library = os.path.join(home, *LIBRARY_REL)
    if kind != "missing":
        os.makedirs(os.path.dirname(library), exist_ok=True)
    if kind == "good" and harness.WINDOWS:
        with open(STANDIN_DLL, "rb") as src, open(library, "wb") as dst:
            dst.write(src.read())
    elif kind == "good":
        os.symlink(os.path.join(launch_apps.JDK_HOME, *LIBRARY_REL), library)
    elif kind == "broken":
        with open(library, "w", encoding="ascii") as f:
            f.write("not a library\n")
    if release_modules is not None:
        with open(os.path.join(home, "release"), "w", encoding="ascii") as f:
            f.write('JAVA_VERSION="9"\nMODULES="%s"\n' % " ".join(release_modules))
    return harness.native_path(home)


def bin_dir(home):
    return home + harness.SEP + "bin"
