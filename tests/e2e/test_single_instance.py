"""-singleInstance: the first launch runs the application, later launches hand their command
line to it through the per-user endpoint and end without a JVM. Linux on every real runtime,
with applications of our own that append what they did to a record file (one line per main,
createApplication and processCmdLine); Windows under Wine on the stand-in JVM."""

import itertools
import os
import re
import shutil
import socket
import stat
import struct
import subprocess
import tempfile
import threading
import unittest

import harness
import launch_apps
import test_kit

NAME = "Single"
CYRILLIC = "Привет"
RUNTIMES = [] if harness.WINDOWS else [
    home for home in launch_apps.runtimes()
    if os.path.basename(home).startswith(("java-17", "temurin-25"))]


def message(dir_, args, version=1):
    """A command-line message as a later launch sends it."""
    elements = [dir_] + list(args)
    body = struct.pack("<I", len(elements))
    for element in elements:
        data = element.encode("utf-8")
        body += struct.pack("<I", len(data)) + data
    return b"LSIM" + struct.pack("<II", version, len(body)) + body


class Setup(harness.InstallTestCase):
    """An installation of an application jar, its record directory and a private runtime
    directory for the endpoint."""

    name = NAME

    def make(self, app):
        launch_apps.install_app(self.install, "fixtures/" + app)
        self.state = tempfile.mkdtemp(prefix="launcher-single-")
        self.addCleanup(shutil.rmtree, self.state, ignore_errors=True)
        self.runtime_dir = os.path.join(self.state, "run")
        os.mkdir(self.runtime_dir, 0o700)
        self.processes = []
        self.addCleanup(self.kill_all)

    def kill_all(self):
        open(os.path.join(self.state, "release"), "w").close()
        for proc in self.processes:
            if proc.poll() is None:
                proc.kill()
            proc.communicate()

    def env(self, home, single=True):
        env = {"USEJREHOMEDIR": home, "SINGLE_APP_DIR": self.state,
               "XDG_RUNTIME_DIR": self.runtime_dir, "DOLOG": "singleInstance"}
        if single:
            env["SINGLEINSTANCE"] = "true"
        return env

    def start(self, home, *args, single=True, cwd=None):
        proc = harness.start(self.install.exe, args, extra_env=self.env(home, single), cwd=cwd)
        self.processes.append(proc)
        return proc

    def run_launch(self, home, *args, single=True, cwd=None):
        return self.install.run(*args, extra_env=self.env(home, single), cwd=cwd)

    def record(self):
        path = os.path.join(self.state, "record.txt")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            return [line.split("\t") for line in f.read().splitlines()]

    def entries(self, kind):
        return [line[1:] for line in self.record() if line[0] == kind]

    def wait_entries(self, kind, count):
        return harness.wait_for(lambda: len(self.entries(kind)) >= count, seconds=90)

    def release(self):
        open(os.path.join(self.state, "release"), "w").close()
        return [harness.finish(proc) for proc in self.processes]

    def endpoint_path(self):
        """Where the instance's socket goes: the name and the hash of the bin directory."""
        digest = 14695981039346656037
        for byte in os.path.realpath(self.install.bin).encode():
            digest = ((digest ^ byte) * 1099511628211) % 2 ** 64
        return os.path.join(self.runtime_dir, "%s-%016x" % (NAME, digest))

    def socket_path(self):
        found = [name for name in os.listdir(self.runtime_dir)
                 if name.startswith(NAME + "-") and not name.endswith(".lock")]
        return os.path.join(self.runtime_dir, found[0]) if found else None


@unittest.skipIf(harness.WINDOWS or not RUNTIMES, "needs a real Java runtime")
class LinuxSingleInstanceTest(Setup):
    def fresh(self):
        """A new installation for the next runtime or case."""
        self.doCleanups()
        self.install = harness.Install(self.name)
        self.addCleanup(self.install.cleanup)

    def test_second_launch_reaches_process_cmd_line(self):
        for home in RUNTIMES:
            with self.subTest(runtime=os.path.basename(home)):
                self.fresh()
                self.make("singleapp")
                self.start(home, "first")
                self.assertTrue(self.wait_entries("create", 1), self.record())
                work = self.install.mkdir("work dir")
                second = self.run_launch(home, "docs/report.txt", CYRILLIC, "two words", cwd=work)
                self.assertEqual(second.code, 0, second)
                self.assertIn("Command line handed to the running instance", second.stdout)
                # Control: the same launch without the option starts a JVM of its own.
                self.start(home, "alone", single=False)
                self.assertTrue(self.wait_entries("main", 2), self.record())
                results = self.release()
                self.assertEqual([r.code for r in results], [0, 0], results)
                self.assertEqual(self.entries("main"), [["first"], ["alone"]])
                self.assertEqual(self.entries("line"),
                                 [[work, "docs/report.txt", CYRILLIC, "two words"]])
                # The endpoint is private to the user and gone with its instance.
                self.assertIn("Taking command lines at: " + self.runtime_dir + "/" + NAME + "-",
                              results[0].stdout)
                self.assertIsNone(self.socket_path())

    def test_four_launches_at_once_make_one_jvm(self):
        # loneapp is the control: four JVMs.
        apps = (("singleapp", 1), ("loneapp", 4))
        for home, (app, mains) in itertools.product(RUNTIMES, apps):
            with self.subTest(runtime=os.path.basename(home), app=app):
                self.fresh()
                self.make(app)
                for i in range(4):
                    self.start(home, "launch%d" % i)
                if app == "singleapp":
                    self.assertTrue(self.wait_entries("line", 3), self.record())
                else:
                    self.assertTrue(self.wait_entries("main", 4), self.record())
                results = self.release()
                self.assertEqual([r.code for r in results], [0] * 4, results)
                self.assertEqual(len(self.entries("main")), mains, self.record())
                got = [e[0] for e in self.entries("main")] + \
                      [e[1] for e in self.entries("line")]
                self.assertEqual(sorted(got), ["launch%d" % i for i in range(4)], self.record())
                if app == "loneapp":
                    self.assertIn("-singleInstance ignored: the main class has no "
                                  "createApplication(String[])", results[0].stdout)

    def test_app_without_contract_runs_twice(self):
        for home in RUNTIMES:
            with self.subTest(runtime=os.path.basename(home)):
                self.fresh()
                self.make("loneapp")
                self.start(home, "first")
                self.assertTrue(self.wait_entries("main", 1), self.record())
                self.start(home, "second")
                self.assertTrue(self.wait_entries("main", 2), self.record())
                results = self.release()
                self.assertEqual([r.code for r in results], [0, 0], results)
                self.assertEqual(self.entries("main"), [["first"], ["second"]])
                self.assertEqual(self.entries("line"), [])
                self.assertEqual(self.entries("released"), [[], []])

    def test_stale_endpoint_of_killed_instance_is_replaced(self):
        home = RUNTIMES[0]
        self.make("singleapp")
        first = self.start(home, "first")
        self.assertTrue(self.wait_entries("create", 1), self.record())
        path = self.socket_path()
        self.assertTrue(stat.S_ISSOCK(os.lstat(path).st_mode))
        # Control: while the instance lives, a launch hands over.
        self.assertEqual(self.run_launch(home, "handed").code, 0)
        first.kill()
        first.communicate()
        with socket.socket(socket.AF_UNIX) as s:
            with self.assertRaises(ConnectionRefusedError):
                s.connect(path)
        self.start(home, "after crash")
        self.assertTrue(self.wait_entries("create", 2), self.record())
        self.assertEqual(self.run_launch(home, "to the new one").code, 0)
        self.assertTrue(self.wait_entries("line", 2), self.record())
        self.release()
        self.assertEqual(self.entries("main"), [["first"], ["after crash"]])
        self.assertEqual([e[1:] for e in self.entries("line")], [["handed"], ["to the new one"]])

    def connect(self, path, user=None):
        """Connects as this user, or as another one through setpriv; the instance's hello."""
        code = ("import socket,sys\ns=socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\n"
                "sys.stdout.write(s.recv(8).hex())\n")
        cmd = ["/usr/bin/python3", "-c", code, path]
        if user is not None:
            cmd = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"] + cmd
        return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    @unittest.skipIf(os.geteuid() != 0 or not shutil.which("setpriv"), "needs root and setpriv")
    def test_another_user_cannot_connect(self):
        home = RUNTIMES[0]
        self.make("singleapp")
        self.start(home, "first")
        self.assertTrue(self.wait_entries("create", 1), self.record())
        path = self.socket_path()
        ours = self.connect(path)  # the control
        self.assertEqual(ours.returncode, 0, ours)
        self.assertEqual(bytes.fromhex(ours.stdout.decode()), b"LSIH\x01\x00\x00\x00")
        theirs = self.connect(path, user=65534)
        self.assertNotEqual(theirs.returncode, 0)
        self.assertIn(b"PermissionError", theirs.stderr)
        # Nor can that user replace the endpoint.
        replace = subprocess.run(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "rm", "-f", path],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertNotEqual(replace.returncode, 0)
        self.assertTrue(os.path.exists(path))
        self.release()

    def test_garbage_does_not_stop_the_instance(self):
        home = RUNTIMES[0]
        self.make("singleapp")
        first = self.start(home, "first")
        self.assertTrue(self.wait_entries("create", 1), self.record())
        path = self.socket_path()
        cases = [
            (b"garbage, not a message at all", b"R"),
            (b"LSIM" + struct.pack("<II", 1, 100 * 1024 * 1024), b"R"),  # oversized
            (message("/x", ["a"], version=7), b"R"),
            (message("/x", ["a"])[:-1] + b"\x00", b"R"),  # a NUL inside
            (b"LSIM" + struct.pack("<III", 1, 8, 3) + b"\xff\xff\xff\xff", b"R"),
            (message("/from python", ["well formed"]), b"A"),  # the control
        ]
        for data, reply in cases:
            with self.subTest(data=data[:16]), socket.socket(socket.AF_UNIX) as s:
                s.connect(path)
                self.assertEqual(s.recv(8), b"LSIH\x01\x00\x00\x00")
                s.sendall(data)
                self.assertEqual(s.recv(1), reply)
        self.assertEqual(self.run_launch(home, "still there").code, 0)
        self.assertIsNone(first.poll())
        results = self.release()
        self.assertEqual([e[1:] for e in self.entries("line")], [["well formed"], ["still there"]])
        self.assertEqual(len(self.entries("main")), 1)
        self.assertIn("Refused a message: a message of a size out of bounds", results[0].stdout)
        self.assertIn("Refused a message: not a command-line message", results[0].stdout)

    def test_sender_whose_instance_dies_starts_itself(self):
        """A fake instance at the endpoint's name takes the message and closes without the ack,
        its socket file left behind; control: one that acks."""
        home = RUNTIMES[0]
        self.make("singleapp")
        path = self.endpoint_path()
        for ack in (True, False):
            with self.subTest(ack=ack), socket.socket(socket.AF_UNIX) as server:
                if os.path.exists(path):
                    os.unlink(path)
                server.bind(path)
                server.listen(1)
                server.settimeout(90)
                sender = self.start(home, "sent %s" % ack)
                conn, _ = server.accept()
                conn.sendall(b"LSIH\x01\x00\x00\x00")
                header = conn.recv(12, socket.MSG_WAITALL)
                body = conn.recv(struct.unpack("<I", header[8:])[0], socket.MSG_WAITALL)
                self.assertEqual(body, message(os.getcwd(), ["sent %s" % ack])[12:])
                if ack:
                    conn.sendall(b"A")
                conn.close()
                server.close()  # the socket file stays, as a crashed instance's does
                if ack:
                    self.assertEqual(harness.finish(sender).code, 0)
                    self.assertEqual(self.entries("main"), [])
                else:
                    self.assertTrue(self.wait_entries("create", 1), self.record())
                    self.assertEqual(self.release()[-1].code, 0)
                    self.assertEqual(self.entries("main"), [["sent False"]])

    def test_java_25_main_forms(self):
        """An instance main() without arguments: on Java 25 it runs with the option and the
        instance takes later command lines; on 17 the launch fails as it does without."""
        for home in RUNTIMES:
            with self.subTest(runtime=os.path.basename(home)):
                self.fresh()
                self.make("singlenoargs")
                if "25" not in os.path.basename(home):
                    for single in (True, False):
                        result = self.run_launch(home, "first", single=single)
                        self.assertEqual(result.code, harness.EXIT_FATAL, result)
                        self.assertIn("Cannot find main method", result.stdout + result.stderr)
                    continue
                self.start(home, "first")
                self.assertTrue(self.wait_entries("create", 1), self.record())
                second = self.run_launch(home, "second")
                self.assertIn("Command line handed to the running instance", second.stdout,
                              second)
                results = self.release()
                self.assertEqual([r.code for r in results], [0], results)
                self.assertEqual(self.entries("main"), [["instance main()"]])
                self.assertEqual([e[1:] for e in self.entries("line")], [["second"]])

    def touch(self, name):
        open(os.path.join(self.state, name), "w").close()

    def test_ending_instance_refuses_and_the_sender_becomes_the_instance(self):
        """A command line that comes while the instance shuts down (its shutdown hooks run) is
        not acknowledged: the launch becomes the next instance, so nothing is lost; the old
        instance, once gone, leaves the new one's endpoint alone."""
        home = RUNTIMES[0]
        self.make("singleapp")
        first = self.start(home, "first")
        self.assertTrue(self.wait_entries("create", 1), self.record())
        self.assertEqual(self.run_launch(home, "handed").code, 0)  # the control
        self.touch("slow-exit")
        self.touch("release-first")
        self.assertTrue(self.wait_entries("hook", 1), self.record())
        self.start(home, "late")
        self.assertTrue(self.wait_entries("create", 2), self.record())
        self.touch("hook-release")
        first.wait(timeout=120)
        os.unlink(os.path.join(self.state, "slow-exit"))
        after = self.run_launch(home, "after")
        self.assertIn("Command line handed to the running instance", after.stdout, after)
        results = self.release()
        self.assertEqual([r.code for r in results], [0, 0], results)
        self.assertEqual(self.entries("main"), [["first"], ["late"]])
        self.assertEqual([e[1:] for e in self.entries("line")], [["handed"], ["after"]])
        self.assertIn("Refused a command line: the instance is ending", results[0].stdout)

    def test_declined_instance_stops_its_endpoint_once(self):
        """An instance that declined (no application object) stops its endpoint then, and not
        again when it ends: by then the name may be a newer owner's, whose socket may even have
        the inode that ours had. The test makes that case: it keeps our socket under another
        name and puts it back once the instance has let the name go."""
        home = RUNTIMES[0]
        self.make("singleapp")
        self.touch("no-create")
        declined = self.start(home, "declined")
        self.assertTrue(harness.wait_for(lambda: self.socket_path() is not None, seconds=60))
        path = self.socket_path()
        kept = os.path.join(self.runtime_dir, "kept")
        os.link(path, kept)
        self.touch("create-go")
        self.assertTrue(harness.wait_for(lambda: self.socket_path() is None, seconds=60))
        os.rename(kept, path)
        self.touch("release-declined")
        declined.wait(timeout=120)
        self.assertTrue(os.path.exists(path))
        # The control: the declined instance said why it let the name go.
        results = self.release()
        self.assertEqual([r.code for r in results], [0], results)
        self.assertIn("-singleInstance ignored: the application object takes no command lines",
                      results[0].stdout)
        self.assertEqual(self.entries("main"), [["declined"]])

    def test_hung_instance_does_not_hold_a_launch(self):
        """A process at the endpoint that never accepts, accepts and says nothing, or takes the
        message and never replies: the launch gives up within its bound and runs on its own."""
        home = RUNTIMES[0]
        self.make("singleapp")
        path = self.endpoint_path()

        def hello_then_silence(conn):
            conn.sendall(b"LSIH\x01\x00\x00\x00")
            header = conn.recv(12, socket.MSG_WAITALL)
            conn.recv(struct.unpack("<I", header[8:])[0], socket.MSG_WAITALL)

        cases = [("never accepts", None), ("accepts, says nothing", lambda conn: None),
                 ("hello, no reply", hello_then_silence)]
        for i, (label, serve) in enumerate(cases):
            with self.subTest(server=label), socket.socket(socket.AF_UNIX) as server:
                if os.path.exists(path):
                    os.unlink(path)
                server.bind(path)
                server.listen(4)
                server.settimeout(90)
                launch = self.start(home, "launch %d" % i)
                held = []
                if serve:
                    conn, _ = server.accept()
                    held.append(conn)
                    serve(conn)
                self.assertTrue(self.wait_entries("main", i + 1), self.record())
                for conn in held:
                    conn.close()
                open(os.path.join(self.state, "release"), "w").close()
                result = harness.finish(launch)
                os.unlink(os.path.join(self.state, "release"))
                self.assertEqual(result.code, 0, result)
                self.assertIn("-singleInstance ignored: the running instance did not answer "
                              "within 10 seconds: starting on its own", result.stdout)
        self.assertEqual(self.entries("main"), [["launch %d" % i] for i in range(len(cases))])
        self.assertEqual(self.entries("line"), [])

    def test_trickling_sender_does_not_hold_the_instance(self):
        """A sender of this user that sends a byte every 4 s is cut off at the bound on its
        whole message, so a later launch still reaches the instance."""
        home = RUNTIMES[0]
        self.make("singleapp")
        self.start(home, "first")
        self.assertTrue(self.wait_entries("create", 1), self.record())
        stop, greeted = threading.Event(), threading.Event()

        def trickle():
            with socket.socket(socket.AF_UNIX) as s:
                s.connect(self.socket_path())
                s.recv(8)
                greeted.set()
                try:
                    for byte in message("/slow", ["never whole"]):
                        s.sendall(bytes([byte]))
                        if stop.wait(4):
                            return
                except OSError:
                    return  # cut off by the instance

        trickler = threading.Thread(target=trickle)
        trickler.start()
        try:
            self.assertTrue(greeted.wait(60))
            later = self.run_launch(home, "later")
        finally:
            stop.set()
            trickler.join()
        self.assertEqual(later.code, 0, later)
        self.assertIn("Command line handed to the running instance", later.stdout)
        results = self.release()
        self.assertEqual([e[1:] for e in self.entries("line")], [["later"]])
        self.assertIn("Refused a connection: no command line came in time", results[0].stdout)


@unittest.skipUnless(harness.WINDOWS, "the stand-in JVM runs under Wine")
class WineSingleInstanceTest(harness.InstallTestCase):
    name = NAME

    def test_second_launch_reaches_the_first(self):
        home = harness.standin_home(self)
        options = os.path.join(home, "options.txt")
        state = tempfile.mkdtemp(prefix="launcher-single-")
        self.addCleanup(shutil.rmtree, state, ignore_errors=True)
        release = os.path.join(state, "release")
        env = {"USEJREHOMEDIR": harness.native_path(home),
               "STANDIN_JVM_OPTIONS_FILE": harness.native_path(options),
               "STANDIN_JVM_DESTROY_WAITS_FOR": harness.native_path(release),
               "SINGLEINSTANCE": "true", "DOLOG": "singleInstance", "LANG": "C.UTF-8"}
        with harness.started(self.install.exe, ["first"], extra_env=env) as first:
            seen = harness.read_until(first, "Taking command lines at")
            self.assertIn("stand-in JVM: createApplication(", seen)
            second = self.install.run("doc.txt", CYRILLIC, "two words", extra_env=env,
                                      cwd=self.install.root)
            self.assertEqual(second.code, 0, second)
            self.assertIn("Command line handed to the running instance", second.stdout)
            self.assertNotIn("stand-in JVM: demo/Demo.main with", second.stdout)
            # Control: without the option the same launch runs main itself.
            alone = dict(env)
            del alone["SINGLEINSTANCE"], alone["STANDIN_JVM_DESTROY_WAITS_FOR"]
            third = self.install.run("alone", extra_env=alone)
            self.assertIn("stand-in JVM: demo/Demo.main with", third.stdout, third)
            open(release, "w").close()
            result = harness.finish(first)
        out = seen + result.stdout
        self.assertIn("stand-in JVM: processCmdLine(%s|doc.txt|%s|two words)"
                      % (harness.native_path(self.install.root), CYRILLIC), out)
        self.assertEqual(out.count("stand-in JVM: processCmdLine("), 1, out)
        # The pipe's name: the application, the hash of its directory, the user's SID.
        self.assertRegex(out, r"Taking command lines at: \\\\\.\\pipe\\%s-[0-9a-f]{16}-S-1-5-"
                         % NAME)

    def test_squatted_pipe_does_not_hold_a_launch(self):
        """A program that made the pipe first and never answers, keeps it busy or lets no one
        in: a launch gives up within its bound and runs main itself."""
        home = harness.standin_home(self)
        env = {"USEJREHOMEDIR": harness.native_path(home), "SINGLEINSTANCE": "true",
               "DOLOG": "singleInstance", "LANG": "C.UTF-8"}
        # Control: alone, a launch owns the pipe; its log names it.
        owner = self.install.run("owner", extra_env=env)
        found = re.search(r"Taking command lines at: (\\\\\.\\pipe\\\S+)", owner.stdout)
        self.assertTrue(found, owner)
        cases = [("silent", "the running instance did not answer within 10 seconds"),
                 ("busy", "the running instance did not take the connection in time"),
                 # Wine lets everyone in whatever the DACL: the launch then finds no answer.
                 ("deny", "")]
        for mode, why in cases:
            with self.subTest(mode=mode), harness.started(harness.tool("pipe_squatter"),
                                                          [mode, found.group(1)]) as squatter:
                self.assertIn("ready", harness.read_until(squatter, "ready"))
                result = self.install.run(mode, extra_env=env)
                self.assertIn("stand-in JVM: demo/Demo.main with", result.stdout, result)
                self.assertIn("-singleInstance ignored: " + why, result.stdout)
                self.assertNotIn("Taking command lines", result.stdout)

    def test_other_spellings_of_the_path_reach_the_same_instance(self):
        """The installation's path typed in another case, or with its 8.3 short name where
        Wine makes one, leads to the instance that the first launch made."""
        home = harness.standin_home(self)
        state = tempfile.mkdtemp(prefix="launcher-single-")
        self.addCleanup(shutil.rmtree, state, ignore_errors=True)
        release = os.path.join(state, "release")
        env = {"USEJREHOMEDIR": harness.native_path(home),
               "STANDIN_JVM_DESTROY_WAITS_FOR": harness.native_path(release),
               "SINGLEINSTANCE": "true", "DOLOG": "singleInstance", "LANG": "C.UTF-8"}
        exe = harness.native_path(self.install.exe)
        directory, name = exe.rsplit("\\", 1)
        spellings = [("upper case", directory.upper() + "\\" + name)]
        short = subprocess.run(
            harness.command("cmd", ["/c", "for %I in (" + exe + ") do @echo %~sI"]),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        short_path = short.stdout.decode("utf-8", "replace").strip()
        if "~" in short_path:
            spellings.append(("8.3 short name", short_path))
        with harness.started(self.install.exe, ["first"], extra_env=env) as first:
            seen = harness.read_until(first, "Taking command lines at")
            for label, spelling in spellings:
                with self.subTest(spelling=label, path=spelling):
                    result = harness.run(spelling, [label], extra_env=env)
                    self.assertIn("Command line handed to the running instance", result.stdout,
                                  result)
            open(release, "w").close()
            out = seen + harness.finish(first).stdout
        self.assertEqual([label for label, _ in spellings], ["upper case", "8.3 short name"])
        for label, _ in spellings:
            self.assertIn("|%s)" % label, out)
        self.assertEqual(out.count("stand-in JVM: demo/Demo.main with"), 1, out)


class KitSingleInstanceTest(test_kit.KitTestCase):
    """create --single-instance puts the option into the installation's environment file."""

    def test_create_writes_the_option(self):
        jar = os.path.join(test_kit.JAVA, "Demo.jar")
        given = self.write("acme.env", "set DEMO_MESSAGE hello")  # no line end
        cases = [  # (extra arguments, expected file or None); the first two are controls
            ([], None),
            (["--env-file", given], "set DEMO_MESSAGE hello"),
            (["--single-instance"], "set SINGLEINSTANCE true\n"),
            (["--env-file", given, "--single-instance"],
             "set DEMO_MESSAGE hello\nset SINGLEINSTANCE true\n"),
        ]
        for i, (extra, expected) in enumerate(cases):
            with self.subTest(extra=extra):
                out = self.path("dist%d" % i, "Acme")
                result = self.kit_run("create", "--name", "Acme", "--jar", jar, "--out", out,
                                      *extra)
                self.assertEqual(result.code, 0, result)
                env_file = os.path.join(out, "config", "Acme.env")
                if expected is None:
                    self.assertFalse(os.path.exists(env_file))
                    continue
                with open(env_file, encoding="utf-8", newline="") as f:
                    self.assertEqual(f.read(), expected)


if __name__ == "__main__":
    harness.main()
