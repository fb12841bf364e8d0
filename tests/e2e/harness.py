"""What every end-to-end test needs: where the build is, temporary installation trees, and
how to start a program of this target (natively, or under Wine) and read what it did."""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

with open(os.environ["LAUNCHER_E2E_CONFIG"], encoding="utf-8") as _f:
    CONFIG = json.load(_f)

TARGET = CONFIG["target"]  # "linux" or "windows"
WINDOWS = TARGET == "windows"
EXE = CONFIG["exe_suffix"]
SEP = "\\" if WINDOWS else "/"
LIST_SEP = ";" if WINDOWS else ":"
JVM_LIBRARY = "jvm.dll" if WINDOWS else "libjvm.so"
# What the shell sees of exit(-1).
EXIT_FATAL = 255


def tool(name):
    """A test program built beside the tests."""
    return os.path.join(CONFIG["tools_dir"], name + EXE)


def native_path(path):
    """A host path as the program under test sees it (Z:\\... under Wine)."""
    if WINDOWS:
        return "Z:" + os.path.abspath(path).replace("/", "\\")
    return os.path.abspath(path)


def host_path(path):
    """A path the program printed, as a host path: C:\\ lies in Wine's prefix, Z:\\ is /."""
    if not WINDOWS:
        return path
    prefix = CONFIG["wine_display_file"][:-len(".display")]
    drive, rest = path[:2].upper(), path[2:].replace("\\", "/")
    return os.path.join(prefix, "drive_c") + rest if drive == "C:" else rest


class Install:
    """A temporary installation tree: root/bin/<Name><exe> and whatever a test adds."""

    def __init__(self, name="Tool", program=None, root=None):
        self.root = root or tempfile.mkdtemp(prefix="launcher-e2e-")
        self.name = name
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin, exist_ok=True)
        self.exe = os.path.join(self.bin, name + EXE)
        shutil.copy(program or CONFIG["launcher"], self.exe)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def write(self, relpath, data, mode="w"):
        full = self.path(*relpath.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        kw = {} if "b" in mode else {"encoding": "utf-8", "newline": ""}
        with open(full, mode, **kw) as f:
            f.write(data)
        return full

    def mkdir(self, relpath):
        full = self.path(*relpath.split("/"))
        os.makedirs(full, exist_ok=True)
        return full

    @property
    def log_path(self):
        return os.path.join(self.bin, self.name + ".log.txt")

    def log(self):
        """The log file's lines (CR LF read as line ends), or None when there is none."""
        if not os.path.exists(self.log_path):
            return None
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def run(self, *args, **kw):
        return run(self.exe, list(args), **kw)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Result:
    def __init__(self, proc):
        self.code = proc.returncode & 0xFF if proc.returncode >= 0 else proc.returncode
        self.raw_stdout = proc.stdout
        self.stdout = proc.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        self.stderr = proc.stderr.decode("utf-8", "replace")

    def __repr__(self):
        return "exit %s\n--- stdout\n%s--- stderr\n%s" % (self.code, self.stdout, self.stderr[-3000:])


def wine_display():
    """The display of Wine's desktop process, which the test fixture started."""
    with open(CONFIG["wine_display_file"], encoding="ascii") as f:
        return ":" + f.read().split()[0]


def command(program, args, display=False):
    """The command line that starts a program of this target. Under Wine the display is taken
    away (a message box then returns at once) unless the test wants windows."""
    emulator = list(CONFIG["emulator"])
    if display and emulator[:3] == ["env", "-u", "DISPLAY"]:
        emulator = ["env", "DISPLAY=" + wine_display()] + emulator[3:]
    return emulator + [program] + list(args)


def run(program, args=(), env=None, cwd=None, timeout=120, extra_env=None, unset=(),
        display=False):
    """Starts a program of this target and waits for it. env replaces the environment;
    extra_env adds to it; unset removes variables."""
    environment = dict(os.environ if env is None else env)
    environment.update(extra_env or {})
    for name in unset:
        environment.pop(name, None)
    if WINDOWS and "PATH" in (extra_env or {}):
        # Wine ignores the Unix PATH; WINEPATH is put in front of the Windows one.
        environment["WINEPATH"] = extra_env["PATH"]
    def once():
        return subprocess.run(command(program, args, display), env=environment, cwd=cwd,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)

    proc = once()
    if WINDOWS and proc.returncode == -signal.SIGKILL:
        # Nothing of ours sends SIGKILL: only Wine's server does, to a client it gives up on
        # (seen once in a full run on a loaded machine). One more run tells what ours does.
        print("harness: Wine killed %s with SIGKILL; running it once more" % program,
              file=sys.stderr)
        proc = once()
    return Result(proc)


def start(program, args=(), env=None, cwd=None, extra_env=None, display=False):
    """Starts a program without waiting (for tests that interact with its windows)."""
    environment = dict(os.environ if env is None else env)
    environment.update(extra_env or {})
    return subprocess.Popen(command(program, args, display), env=environment, cwd=cwd,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


@contextlib.contextmanager
def started(program, args=(), **kw):
    """start() for a with block: a program that the block leaves running (a failed assertion,
    a time-out) is killed, so that no process or window outlives its test."""
    proc = start(program, args, **kw)
    try:
        yield proc
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.communicate()


def finish(proc, timeout=120):
    """Waits for a program that start() began and returns its Result."""
    out, err = proc.communicate(timeout=timeout)
    return Result(subprocess.CompletedProcess(proc.args, proc.returncode, out, err))


def read_until(proc, text, seconds=60):
    """Reads what a program that start() began prints, up to the line that holds text or for
    the seconds at most, and returns it (CR LF read as line ends); finish() gives the rest."""
    lines = []

    def reader():
        # A byte at a time from the pipe itself: whatever a buffered read took beyond the line
        # would never reach finish().
        line = b""
        while not lines or text not in lines[-1]:
            byte = os.read(proc.stdout.fileno(), 1)
            if byte:
                line += byte
            if line and (not byte or byte == b"\n"):
                lines.append(line.decode("utf-8", "replace").replace("\r\n", "\n"))
                line = b""
            if not byte:
                return

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    thread.join(seconds)
    return "".join(lines)


def wait_for(predicate, seconds=60, step=0.1):
    """Polls predicate until it gives a true value or the seconds are over, and returns its
    last value. Window tests wait this way: a loaded machine stretches every delay."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def x_windows(*search):
    """The ids of the visible X windows that `xdotool search` finds (Linux display tests)."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible"] + list(search),
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
    return r.stdout.decode().split()


STANDIN_DLL = os.path.join(CONFIG["tools_dir"], "standin_jvm", "jvm.dll")
# The second stand-in, built against the Universal C runtime as a real Windows JVM is.
STANDIN_UCRT_DLL = os.path.join(CONFIG["tools_dir"], "standin_jvm_ucrt", "jvm.dll")


def standin_home(test, dll=STANDIN_DLL):
    """A Java runtime home whose bin/server/jvm.dll is the stand-in JVM library (Windows),
    removed after the test."""
    home = tempfile.mkdtemp(prefix="launcher-standin-")
    test.addCleanup(shutil.rmtree, home, ignore_errors=True)
    os.makedirs(os.path.join(home, "bin", "server"))
    shutil.copy(dll, os.path.join(home, "bin", "server", "jvm.dll"))
    return home


def standin_options(path):
    """The JVM options that the stand-in JVM wrote to its STANDIN_JVM_OPTIONS_FILE."""
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line[len("option: "):] for line in f.read().splitlines()
                if line.startswith("option: ")]


def run_on_standin(install, home, options_file, *args, settings=None):
    """Runs the installation's launcher on the stand-in JVM of home, which writes the options it
    gets to options_file; settings are more environment variables."""
    env = {"USEJREHOMEDIR": native_path(home),
           "STANDIN_JVM_OPTIONS_FILE": native_path(options_file)}
    env.update(settings or {})
    return install.run(*args, extra_env=env)


class InstallTestCase(unittest.TestCase):
    """A test case with a fresh installation tree per test, removed afterwards."""

    name = "Tool"
    program = None

    def setUp(self):
        self.install = Install(self.name, self.program)
        self.addCleanup(self.install.cleanup)


def main():
    unittest.main(verbosity=2)
