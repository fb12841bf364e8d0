"""The rooms of src/ include one way: launcher -> jvm -> settings -> support, with platform/
below them all. A file may include its own room and any room below it, never one above."""

import os
import re
import unittest

import harness

# Higher includes lower. The kit tool is a program of its own beside the launcher.
RANK = {"launcher": 4, "kit": 4, "jvm": 3, "settings": 2, "support": 1, "platform": 0}
# The process's entry calls the launch sequence.
ALLOWED_UPWARD = [
    (r"platform/[a-z0-9]+/entry\.cpp", "launcher/launch_sequence.h"),
]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/([^"]+)"', re.M)


def wrong_way_includes(path, text):
    """(including file, included file) for every include of a higher room."""
    room = path.split("/", 1)[0]
    found = []
    for target_room, rest in INCLUDE.findall(text):
        target = target_room + "/" + rest
        if target_room not in RANK or RANK[target_room] <= RANK[room]:
            continue
        if any(re.fullmatch(f, path) and t == target for f, t in ALLOWED_UPWARD):
            continue
        found.append((path, target))
    return found


class IncludeLayerTest(unittest.TestCase):
    def test_the_check_sees_a_wrong_way_include(self):
        rows = [
            ("support/log.cpp", '#include "settings/prog_names.h"\n', 1),
            ("jvm/runner.h", '#include "launcher/jvm_params.h"\n', 1),
            ("platform/posix/files.cpp", '#include "support/strings.h"\n', 1),
            ("platform/posix/splash_x11.cpp", '#include "support/bmp_image.h"\n', 1),
            ("platform/posix/splash_x11.cpp", '#include "platform/bmp_image.h"\n', 0),
            ("platform/posix/entry.cpp", '#include "launcher/launch_sequence.h"\n', 0),
            ("launcher/launch_sequence.cpp", '#include "jvm/runner.h"\n', 0),
            ("settings/options.cpp", '#include "settings/prog_args.h"\n#include <jni.h>\n', 0),
        ]
        for path, text, count in rows:
            with self.subTest(path=path, text=text):
                self.assertEqual(len(wrong_way_includes(path, text)), count)

    def test_no_source_file_includes_a_higher_room(self):
        src = os.path.join(harness.CONFIG["source_dir"], "src")
        found = []
        checked = 0
        for directory, _, names in os.walk(src):
            for name in names:
                if not name.endswith((".cpp", ".h", ".c")):
                    continue
                full = os.path.join(directory, name)
                path = os.path.relpath(full, src).replace(os.sep, "/")
                if path.split("/", 1)[0] not in RANK:
                    continue
                with open(full, encoding="utf-8") as f:
                    found += wrong_way_includes(path, f.read())
                checked += 1
        self.assertGreater(checked, 50)
        self.assertEqual(found, [])


if __name__ == "__main__":
    harness.main()
