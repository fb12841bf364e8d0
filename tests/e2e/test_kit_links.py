"""--follow-links: a link that leaves a --files or --jars tree is copied as what it points to,
checked as any input is (there, a file or a directory of them, no loop); without it such a link
is refused, as before, and nothing is written. Links that stay inside a --files tree stay
links."""

import os
import shutil
import tempfile
import unittest

import harness
import test_kit
from test_kit_layout import write


@unittest.skipIf(harness.WINDOWS, "symbolic links are made on Linux")
class FollowLinksTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="launcher-kit-links-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.tool = test_kit.make_kit(os.path.join(self.root, "kit"))
        shutil.copy(os.path.join(harness.CONFIG["build_dir"], "java", "Demo.jar"),
                    self.path("app.jar"))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def trees(self):
        """share/ (what the links name, as /usr/share is) and the trees that link into it."""
        write(self.path("share", "doc", "index.html"), "<html/>")
        write(self.path("share", "doc", "img", "a.png"), "png")
        write(self.path("share", "java", "real-1.0.jar"), "jar bytes")
        os.symlink("real-1.0.jar", self.path("share", "java", "real.jar"))
        docs = self.path("docs")
        write(os.path.join(docs, "local.txt"), "local")
        os.symlink(self.path("share", "doc"), os.path.join(docs, "manual"))
        os.symlink("../share/doc/index.html", os.path.join(docs, "index.html"))
        os.symlink("local.txt", os.path.join(docs, "same.txt"))
        jars = self.path("jars")
        os.makedirs(jars)
        os.symlink(self.path("share", "java", "real.jar"), os.path.join(jars, "real.jar"))
        return docs, jars

    def create(self, *args):
        out = self.path("dist", "App")
        result = harness.run(self.tool, ["create", "--name", "App", "--out", out, "--jar",
                                         self.path("app.jar")] + list(args))
        return out, result

    def test_links_that_leave(self):
        docs, jars = self.trees()
        rows = [
            # name, options, refusal (None: made)
            ("--files refused", ["--files", docs + "=share/"],
             "only links that stay inside the copied tree are copied (--follow-links copies "
             "what it points to)"),
            ("--jars refused", ["--jars", jars], "the link %s leaves it" %
             os.path.join(jars, "real.jar")),
            ("followed", ["--follow-links", "--files", docs + "=share/", "--jars", jars], None),
        ]
        for name, args, refusal in rows:
            with self.subTest(name):
                out, result = self.create(*args)
                if refusal:
                    self.assertEqual(result.code, 1, result)
                    self.assertIn(refusal, result.stderr)
                    self.assertFalse(os.path.exists(out))
                    continue
                self.assertEqual(result.code, 0, result)
                copied = os.path.join(out, "share", "docs")
                for rel, text in [("manual/index.html", "<html/>"), ("manual/img/a.png", "png"),
                                  ("index.html", "<html/>"), ("local.txt", "local")]:
                    self.assertFalse(os.path.islink(os.path.join(copied, rel)), rel)
                    with open(os.path.join(copied, rel), encoding="utf-8") as f:
                        self.assertEqual(f.read(), text)
                self.assertEqual(os.readlink(os.path.join(copied, "same.txt")), "local.txt")
                jar = os.path.join(out, "lib", "real.jar")
                self.assertFalse(os.path.islink(jar))
                with open(jar, encoding="utf-8") as f:
                    self.assertEqual(f.read(), "jar bytes")

    def test_what_a_followed_link_may_not_bring(self):
        bad = self.path("bad")
        rows = [
            # name, link target (made by the row), refusal
            ("dangling", self.path("gone"), "which is not there"),
            ("a fifo", self.path("fifo"), "which is neither a file nor a directory"),
            ("a loop", self.path("loop"), "a directory inside itself"),
        ]
        os.mkfifo(self.path("fifo"))
        os.makedirs(self.path("loop"))
        os.symlink(self.path("loop"), self.path("loop", "again"))
        for name, target, refusal in rows:
            with self.subTest(name):
                shutil.rmtree(bad, ignore_errors=True)
                os.makedirs(bad)
                os.symlink(target, os.path.join(bad, "link"))
                for option in ["--files", "--jars"]:
                    out, result = self.create("--follow-links", option, bad)
                    self.assertEqual(result.code, 1, result)
                    self.assertIn(refusal, result.stderr)
                    self.assertIn(os.path.join(bad, "link"), result.stderr)
                    self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    harness.main()
