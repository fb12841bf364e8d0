"""The process's AppUserModelID: APP_USER_MODEL_ID from the environment file, else
"<Company>.<Name>" from the exe's version resource (branded by the kit), else none; traced
under -doLog appUserModelId. On Linux there is no such ID, and the launcher says so."""

import os
import unittest

import harness

KIT = os.path.join(harness.CONFIG["build_dir"], "launcher-kit" + harness.EXE)


class AppUserModelIdTest(harness.InstallTestCase):
    name = "Tool"

    def trace(self, *args):
        # No runtime is needed: the ID is set before the JVM is looked for.
        result = self.install.run("-doLog", "appUserModelId", *args,
                                  extra_env={"USEJREHOMEDIR": self.install.path("none")})
        return result.stdout

    def test_id_from_the_environment_file_or_the_company(self):
        set_word = "AppUserModelID set" if harness.WINDOWS else "AppUserModelID not set here"
        self.assertIn("AppUserModelID: none (no APP_USER_MODEL_ID, no CompanyName)", self.trace())
        self.install.write("config/Tool.env", "set APP_USER_MODEL_ID Acme.Tool.Main\n")
        self.assertIn(set_word + ": Acme.Tool.Main", self.trace())
        self.install.write("config/Tool.env", "set APP_USER_MODEL_ID %s\n" % ("x" * 129))
        self.assertIn("AppUserModelID longer than 128 characters, not set", self.trace())
        if harness.WINDOWS:
            os.remove(self.install.path("config", "Tool.env"))
            result = harness.run(KIT, ["brand", "--exe", harness.native_path(self.install.exe),
                                       "--company", "Acme Corp.", "--version", "1.0"])
            self.assertEqual(result.code, 0, result)
            self.assertIn("AppUserModelID set: AcmeCorp.Tool", self.trace())


if __name__ == "__main__":
    unittest.main()
