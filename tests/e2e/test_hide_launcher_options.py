"""-hideLauncherOptions (HIDELAUNCHEROPTIONS): the launcher's own options and their values stay
away from main's arguments, while they still act and JVM options still reach the JVM. Off by
default: then main gets every argument, as before."""

import os
import unittest

import harness
import launch_apps
from launch_apps import demo_lines

APP_ARGS = ["--freecol-data", "data dir", "-Ddemo.greeting=hello", "-Xss2m", "last"]
# Launcher options among the application's arguments: a flag does not take the next word, an
# option with a value takes it unless it starts with '-'.
MIXED = ["--freecol-data", "data dir", "-doLog", "getProgBaseName", "-Ddemo.greeting=hello",
         "-NOXMXTEST", "-Xss2m", "-autoXmsRatio", "10", "-makeAbsolutePaths", "last",
         "-noErrorBox"]


@unittest.skipIf(harness.WINDOWS, "needs a real Java runtime")
class HideLauncherOptionsTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)

    def test_main_arguments_with_and_without_hiding(self):
        cases = [
            # label, arguments, environment file, extra environment, main's arguments
            ("off by default", MIXED, None, {}, MIXED),
            ("environment file", MIXED, "set HIDELAUNCHEROPTIONS true\n", {}, APP_ARGS),
            ("environment form", MIXED, None, {"HIDELAUNCHEROPTIONS": "yes"}, APP_ARGS),
            ("option", ["-hideLauncherOptions"] + MIXED, None, {}, APP_ARGS),
        ]
        for label, args, env_text, settings, expected in cases:
            with self.subTest(label):
                self.install.write("config/Demo.env", env_text or "")
                env = dict(launch_apps.runtime_env())
                env.update(settings)
                result = self.install.run(*args, extra_env=env,
                                          unset=[n for n in ("HIDELAUNCHEROPTIONS", "DOLOG")
                                                 if n not in settings])
                self.assertEqual(result.code, 0, result)
                props, got_args = demo_lines(result)
                self.assertEqual(got_args, expected, result)
                # The JVM still gets its options; the hidden ones still act.
                self.assertEqual(props["demo.greeting"], "hello")
                self.assertIn("Program basename", self.install.log() or "", result)
                os.remove(self.install.log_path)


if __name__ == "__main__":
    harness.main()
