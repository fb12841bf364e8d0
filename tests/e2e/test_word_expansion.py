"""$APPDIR, $HOME, ${NAME} and $$ in EXTEND_COMMAND_LINE and JDK_JAVA_OPTIONS of the
environment file: an installation names its own directory and the user's wherever both lie."""

import os
import pwd
import shutil
import tempfile
import unittest

import harness
import launch_apps
from launch_apps import demo_lines

EXTEND = ("--freecol-data;$APPDIR/data;--config;${XDG_CONFIG_HOME}/acme;$HOME/docs;"
          "cost $$5;[${LAUNCHER_TEST_UNSET}];a$b;${;${};$HOMEDIR;${HOME}DIR")
JAVA_OPTIONS = '-Ddemo.greeting="${DEMO_MESSAGE} at $APPDIR, $HOME and $$HOME"'


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class WordExpansionTest(unittest.TestCase):
    def test_arguments_and_jvm_options_follow_the_installation_and_the_user(self):
        parent = tempfile.mkdtemp(prefix="launcher-e2e-")
        self.addCleanup(shutil.rmtree, parent, ignore_errors=True)
        home = os.path.join(parent, "home of user")
        first = os.path.join(parent, "first")
        moved = os.path.join(parent, "moved Ærø")
        install = harness.Install("Demo", root=first)
        launch_apps.install_app(install)
        install.write("config/Demo.env", "set EXTEND_COMMAND_LINE %s\nset JDK_JAVA_OPTIONS %s\n"
                      % (EXTEND, JAVA_OPTIONS))
        settings = dict(launch_apps.runtime_env(), HOME=home, XDG_CONFIG_HOME="/xdg/config",
                        DEMO_MESSAGE="hello")
        for root in (first, moved):
            if root == moved:
                os.rename(first, moved)
                install = harness.Install("Demo", root=moved)
            with self.subTest(root=root):
                result = install.run("given", extra_env=settings, unset=("LAUNCHER_TEST_UNSET",))
                self.assertEqual(result.code, 0, result)
                props, args = demo_lines(result)
                self.assertEqual(args, ["given", "--freecol-data", root + "/data", "--config",
                                        "/xdg/config/acme", home + "/docs", "cost $5", "[]",
                                        "a$b", "${", "${}", "$HOMEDIR", home + "DIR"], result)
                self.assertEqual(props["demo.greeting"],
                                 "hello at %s, %s and $HOME" % (root, home), result)


class HomeFallbackTest(harness.InstallTestCase):
    """$HOME without HOME: the user's profile on Windows, the password database's home on
    Linux."""

    def test_home_without_the_variable(self):
        home = harness.standin_home(self) if harness.WINDOWS else None
        options_file = os.path.join(self.install.root, "options.txt")
        self.install.write("config/Tool.env",
                           "set JDK_JAVA_OPTIONS -Dhome.word=$HOME -Dprofile=${USERPROFILE}\n"
                           "set EXTEND_COMMAND_LINE -Dapp.root=$APPDIR\n")
        if harness.WINDOWS:
            result = harness.run(self.install.exe, [], unset=("HOME",), extra_env={
                "USEJREHOMEDIR": harness.native_path(home),
                "STANDIN_JVM_OPTIONS_FILE": harness.native_path(options_file)})
            options = harness.standin_options(options_file)
            profile = [o for o in options if o.startswith("-Dprofile=")]
            self.assertEqual(len(profile), 1, result)
            self.assertNotEqual(profile[0], "-Dprofile=", result)
            self.assertIn("-Dhome.word=" + profile[0][len("-Dprofile="):], options, result)
            self.assertIn("-Dapp.root=" + harness.native_path(self.install.root), options,
                          result)
        else:
            launch_apps.install_app(self.install, app="Demo")
            self.install.write("config/Tool.env",
                               "set JDK_JAVA_OPTIONS -Ddemo.greeting=$HOME\n")
            result = harness.run(self.install.exe, [], unset=("HOME",),
                                 extra_env=launch_apps.runtime_env())
            self.assertEqual(result.code, 0, result)
            self.assertEqual(demo_lines(result)[0]["demo.greeting"],
                             pwd.getpwuid(os.getuid()).pw_dir, result)


if __name__ == "__main__":
    harness.main()
