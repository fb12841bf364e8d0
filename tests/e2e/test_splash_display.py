"""The splash screen on a real display: the installation's lib/<Name>.bmp shows, centred, while
the JVM starts, and goes once the application shows its first window; without a bitmap, or
with one that does not load, the application starts without a splash. Linux: the real JVM and
the demo's Swing window, with screenshots of each state kept in the build's artefacts folder.
Windows: the stand-in JVM library, whose main shows a window after a delay."""

import os
import resource
import shutil
import struct
import subprocess
import time
import unittest
import unittest.mock

import harness
from harness import WINDOWS

if not WINDOWS:
    import launch_apps

ARTEFACTS = os.path.join(harness.CONFIG["build_dir"], "artefacts")
WIDTH, HEIGHT = 400, 300


def color_at(x, y):
    """The test bitmap: four quadrants of clearly different colours, as (r, g, b)."""
    if y < HEIGHT // 2:
        return (0xC0, 0x20, 0x20) if x < WIDTH // 2 else (0x20, 0xC0, 0x20)
    return (0x20, 0x20, 0xC0) if x < WIDTH // 2 else (0xE0, 0xC0, 0x10)


def bmp_file(width=WIDTH, height=HEIGHT):
    """A 24-bit bottom-up BMP of color_at."""
    stride = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for stored in range(height):
        y = height - 1 - stored
        row = bytearray()
        for x in range(width):
            r, g, b = color_at(x, y)
            row += bytes((b, g, r))
        rows += row + b"\0" * (stride - width * 3)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + info + bytes(rows)


def broken_bmps():
    """name, file contents: files that must not stop the application from starting."""
    good = bmp_file(64, 32)
    huge = bytearray(good)
    struct.pack_into("<ii", huge, 18, 0x7FFFFFFF, 100000)
    negative = bytearray(good)
    struct.pack_into("<i", negative, 22, -0x80000000)
    offset = bytearray(good)
    struct.pack_into("<I", offset, 10, 0xFFFFFFF0)
    return [
        ("empty", b""),
        ("truncated", good[:100]),
        ("header only", good[:54]),
        ("wrong signature", b"BX" + good[2:]),
        ("text", b"this is not a bitmap\n" * 10),
        ("huge declared size", bytes(huge)),
        ("most negative height", bytes(negative)),
        ("pixel offset past the end", bytes(offset)),
    ]


def write_one_bit_bmp(path, side):
    """A square 1-bit BMP of side x side pixels, all black: small on disk (side = 16384 gives
    32 MiB), a 1 GiB picture once decoded to 32-bit pixels. The pixels are written as a file
    extension, so that this process's own memory stays small: a child's peak resident set
    counts what it shared with us before it started the program."""
    stride = (side + 31) // 32 * 4
    size = stride * side
    info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 1, 0, size, 2835, 2835, 2, 0)
    palette = bytes(4) + bytes((255, 255, 255, 0))
    offset = 14 + len(info) + len(palette)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + size, 0, 0, offset) + info + palette)
        f.truncate(offset + size)


def splash_windows():
    return harness.x_windows("--class", "VtSplashScreen")


def demo_frames():
    return harness.x_windows("--name", "^Demo window$")


def x_geometry(window):
    """(x, y, width, height) of a window, from xwininfo."""
    out = subprocess.run(["xwininfo", "-id", window], stdout=subprocess.PIPE,
                         timeout=30).stdout.decode()
    fields = {}
    for line in out.splitlines():
        if ":" in line:
            key, value = line.strip().split(":", 1)
            fields[key.strip()] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def screenshot(name):
    """The whole screen as an xwd file (and a PNG beside it when ImageMagick is there), kept
    among the build's artefacts; returns a function pixel(x, y) -> (r, g, b)."""
    os.makedirs(ARTEFACTS, exist_ok=True)
    path = os.path.join(ARTEFACTS, name + ".xwd")
    subprocess.run(["xwd", "-root", "-silent", "-out", path], check=True, timeout=60)
    if shutil.which("convert"):
        subprocess.run(["convert", path, os.path.join(ARTEFACTS, name + ".png")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, bits_per_pixel, bytes_per_line = header[0], header[11], header[12]
    byte_order, ncolors = header[7], header[19]
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    start = header_size + ncolors * 12
    # 24 bits a pixel when windows of other depths are on the screen.
    assert bits_per_pixel in (24, 32), "expected a 24- or 32-bit screen"
    size = bits_per_pixel // 8

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    def pixel(x, y):
        at = start + y * bytes_per_line + x * size
        value = int.from_bytes(data[at:at + size], "little" if byte_order == 0 else "big")
        return (channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask))
    return pixel


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.PIPE,
                         timeout=30).stdout.decode().split()
    return int(out[0]), int(out[1])


@unittest.skipIf(WINDOWS, "the X11 splash; Windows has its own tests below")
class LinuxSplashTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)

    def test_splash_shows_centred_until_the_frame_is_visible(self):
        self.install.write("lib/Demo.bmp", bmp_file(), "wb")
        # The frame comes 6 s after main starts and stays 6 s: time to see that other windows
        # leave the splash up, and to see the splash go while the frame is still there.
        with harness.started(self.install.exe, ["window:6000:6000", "-doLog"],
                             extra_env=launch_apps.runtime_env()) as proc:
            splash = harness.wait_for(splash_windows)
            self.assertTrue(splash, "no splash window appeared")
            pixel = screenshot("splash_shown")
            # No frame yet after the screenshot: so the splash was still up when it was taken.
            self.assertFalse(demo_frames(), "the frame came too early")
            x, y, width, height = x_geometry(splash[0])
            screen_width, screen_height = screen_size()
            self.assertEqual((width, height), (WIDTH, HEIGHT))
            self.assertEqual((x, y), (screen_width // 2 - WIDTH // 2,
                                      screen_height // 2 - HEIGHT // 2))
            for px, py in [(10, 10), (WIDTH - 10, 10), (10, HEIGHT - 10),
                           (WIDTH - 10, HEIGHT - 10), (WIDTH // 2 + 1, HEIGHT // 2 + 1)]:
                self.assertEqual(pixel(x + px, y + py), color_at(px, py), (px, py))

            self.assertIn("Demo: started with", harness.read_until(proc, "Demo: started with"))
            self.assert_another_process_window_leaves_the_splash()
            self.assertTrue(harness.wait_for(demo_frames), "the demo's frame did not show")
            gone = harness.wait_for(lambda: not splash_windows(), 30)
            self.assertTrue(gone, "the splash stayed after the frame showed")
            pixel = screenshot("splash_gone_frame_shown")
            # The watcher took the splash down, not the end of the process.
            self.assertTrue(demo_frames(), "the splash went only when the frame closed")
            self.assertNotEqual(pixel(x + 10, y + 10), color_at(10, 10))
            r = harness.finish(proc)
        self.assertEqual(r.code, 0, r)
        self.assertIn("Demo: window shown\n", r.stdout)
        self.assertIn("Demo: window closed\n", r.stdout)
        log = self.install.log()
        # Our own topic: a plain -doLog leaves the splash's lines out.
        self.assertNotIn("Splash screen shown: ", log)
        # The JVM handles signals itself while the splash path runs it.
        self.assertIn("Trying to create JVM, arguments:\n", log)
        self.assertNotIn("\n-Xrs\n", log)
        # The splash builds its file name once, as a launch without a bitmap does.
        os.remove(self.install.path("lib", "Demo.bmp"))
        plain = self.install.run("-doLog", extra_env=launch_apps.runtime_env())
        self.assertIn("Demo: main returns\n", plain.stdout, plain)
        self.assertEqual(log.count("Program basename: "),
                         self.install.log().count("Program basename: "))

    def assert_another_process_window_leaves_the_splash(self):
        """While main runs, and with it the watcher: a visible window of another process (an
        Error dialog, which carries that process's _NET_WM_PID) leaves the splash up."""
        other = harness.Install("Other", harness.tool("log_tool"), root=self.install.root)
        with harness.started(other.exe, ["fatal:another process"]) as box:
            dialog = harness.wait_for(lambda: harness.x_windows("--name", "^Error$"))
            self.assertTrue(dialog, "no window of another process appeared")
            time.sleep(1.5)  # several looks of the watcher
            self.assertTrue(splash_windows(), "another process's window took the splash down")
            self.assertFalse(demo_frames(), "the frame came too early")
            subprocess.run(["xdotool", "mousemove", "--window", dialog[0], "5", "5",
                            "key", "Return"], check=True, timeout=30)
            self.assertEqual(harness.finish(box, 60).code, harness.EXIT_FATAL)

    def test_the_splash_centres_on_a_monitor_not_the_whole_screen(self):
        # A screen of two monitors. Xvfb lays its Xinerama heads over each other at 0,0 and
        # keeps the pointer in the first (at its centre), so the splash belongs on the first
        # head's centre, not on that of the screen, which is as large as the second head.
        heads = [(640, 480), (800, 600)]
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "+xinerama", "-nolisten", "tcp"] +
            [a for i, (w, h) in enumerate(heads) for a in ("-screen", str(i), "%dx%dx24" % (w, h))],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            with os.fdopen(read_end) as f:
                number = f.readline().strip()
            self.assertTrue(number, "Xvfb gave no display number")
            self.install.write("lib/Demo.bmp", bmp_file(), "wb")
            with unittest.mock.patch.dict(os.environ, {"DISPLAY": ":" + number}):
                root = subprocess.run(["xwininfo", "-root"], stdout=subprocess.PIPE,
                                      timeout=30).stdout.decode()
                self.assertIn("Width: %d\n" % heads[1][0], root)
                with harness.started(self.install.exe, ["window:0:0"],
                                     extra_env=launch_apps.runtime_env()) as proc:
                    splash = harness.wait_for(splash_windows)
                    self.assertTrue(splash, "no splash window appeared")
                    x, y, _, _ = x_geometry(splash[0])
                    self.assertEqual((x, y), (heads[0][0] // 2 - WIDTH // 2,
                                              heads[0][1] // 2 - HEIGHT // 2))
                    self.assertEqual(harness.finish(proc).code, 0)
        finally:
            server.terminate()
            server.wait(timeout=30)

    def test_no_display_means_no_splash_and_the_log_says_why(self):
        splash_lines = ["No splash screen: no DISPLAY set\n",
                        "Splash bitmap: " + self.install.path("bin", "..", "lib", "Demo.bmp")]
        # bitmap, -doLog topic (None: every topic), splash lines in the log
        cases = [
            (bmp_file(), "splashScreen", splash_lines),
            # The display is looked for first: this file would fail to decode.
            (b"this is not a bitmap\n" * 10, "splashScreen", splash_lines),
            # Our own topic: a plain -doLog leaves it out.
            (bmp_file(), None, []),
        ]
        for data, topic, lines in cases:
            with self.subTest(topic=topic, size=len(data)):
                self.install.write("lib/Demo.bmp", data, "wb")
                args = ["-doLog"] + ([topic] if topic else [])
                r = self.install.run(*args, extra_env=launch_apps.runtime_env(),
                                     unset=["DISPLAY"])
                self.assertEqual(r.code, 0, r)
                self.assertIn("Demo: main returns\n", r.stdout)
                log = self.install.log()
                for line in lines:
                    self.assertIn(line, log)
                if not lines:
                    self.assertNotIn("splash", log.lower())
                    # Linux keeps the JVM's signal handlers with a splash or without.
                    self.assertIn("Trying to create JVM, arguments:\n", log)
                    self.assertNotIn("\n-Xrs\n", log)

    def test_a_huge_bitmap_costs_nothing_without_a_display(self):
        # Decoded, this bitmap would take 1 GiB; without a display it is not even read.
        write_one_bit_bmp(self.install.path("lib", "Demo.bmp"), 16384)
        bound_kib = 512 * 1024
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        if before >= bound_kib:
            self.skipTest("an earlier child of this test already used %d KiB" % before)
        r = self.install.run("-doLog", "splashScreen", extra_env=launch_apps.runtime_env(),
                             unset=["DISPLAY"])
        self.assertEqual(r.code, 0, r)
        self.assertIn("Demo: main returns\n", r.stdout)
        self.assertIn("No splash screen: no DISPLAY set\n", self.install.log())
        # The largest child so far, this one included.
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        self.assertLess(peak, bound_kib, "peak resident set %d KiB" % peak)

    def test_broken_bitmaps_leave_the_application_starting(self):
        for name, data in broken_bmps():
            with self.subTest(name):
                self.install.write("lib/Demo.bmp", data, "wb")
                if os.path.exists(self.install.log_path):
                    os.remove(self.install.log_path)
                r = self.install.run("-doLog", "splashScreen",
                                     extra_env=launch_apps.runtime_env())
                self.assertEqual(r.code, 0, r)
                self.assertIn("Demo: main returns\n", r.stdout)
                self.assertIn("No splash screen: ", self.install.log())
                self.assertFalse(splash_windows())


# ---------------------------------------------------------------------------------------------
# Windows: the stand-in JVM and window_probe
# ---------------------------------------------------------------------------------------------

def probe(*args):
    r = harness.run(harness.tool("window_probe"), list(args), display=True, timeout=120)
    values = {}
    for line in r.stdout.splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            values[key] = [int(v) for v in value.split(",")]
    return r, values


@unittest.skipUnless(WINDOWS, "the Win32 splash, with the stand-in JVM library")
class WindowsSplashTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        self.home = harness.standin_home(self)
        self.options_file = os.path.join(self.home, "options.txt")
        self.install.write("lib/Demo.jar", b"stand-in: any file will do", "wb")

    def settings(self, window=None):
        env = {"USEJREHOMEDIR": harness.native_path(self.home),
               "STANDIN_JVM_OPTIONS_FILE": harness.native_path(self.options_file)}
        if window:
            env["STANDIN_JVM_MAIN_WINDOW"] = window
        return env

    def options(self):
        return harness.standin_options(self.options_file)

    def test_splash_shows_centred_until_the_application_window(self):
        self.install.write("lib/Demo.bmp", bmp_file(), "wb")
        # main makes a hidden window at once; its visible window comes 6 s later, for 6 s.
        with harness.started(self.install.exe, ["-doLog", "splashScreen"], display=True,
                             extra_env=self.settings("6000:6000")) as proc:
            r, splash = probe("VtSplashScreen", "60")
            self.assertEqual(r.code, 0, r)
            left, top, right, bottom = splash["rect"]
            work = splash["workarea"]
            self.assertEqual((right - left, bottom - top), (WIDTH, HEIGHT))
            self.assertEqual((left, top),
                             (int((work[0] + work[2]) / 2) - WIDTH // 2,
                              int((work[1] + work[3]) / 2) - HEIGHT // 2))
            started = harness.read_until(proc, "arg[1]=splashScreen")
            self.assertIn("stand-in JVM: demo/Demo.main with 2 argument(s)\n", started)
            self.assert_other_windows_leave_the_splash()
            r, app = probe("StandinAppWindow", "60")
            self.assertEqual(r.code, 0, r)
            self.assertEqual(app["pid"], splash["pid"])
            r, _ = probe("VtSplashScreen", "30", "gone")
            self.assertEqual(r.code, 0, r)
            # The watcher took the splash down, not the end of the process.
            r, _ = probe("StandinAppWindow", "0")
            self.assertEqual(r.code, 0, "the splash went only when the window closed")
            r = harness.finish(proc)
        self.assertEqual(r.code, 0, r)
        self.assertIn("stand-in JVM: window closed\n", r.stdout)
        self.assertNotIn("-Xrs", self.options())
        self.assertIn("Splash screen shown: ", self.install.log())

    def assert_other_windows_leave_the_splash(self):
        """While main runs, and with it the watcher: a hidden window of our process (the
        stand-in's) and a visible window of another process (an Error box) leave the splash up."""
        other = harness.Install("Other", harness.tool("log_tool"), root=self.install.root)
        with harness.started(other.exe, ["fatal:another process"], display=True) as box:
            r, _ = probe("#32770", "60")  # the dialog class of message boxes
            self.assertEqual(r.code, 0, r)
            time.sleep(1.5)  # several looks of the watcher
            r, _ = probe("VtSplashScreen", "0")
            self.assertEqual(r.code, 0, "another window took the splash down")
            r, _ = probe("StandinAppWindow", "0")
            self.assertEqual(r.code, 1, "the application's window came too early")
            closer = harness.run(harness.tool("box_closer"), ["Error", "60"], display=True)
            self.assertEqual(closer.code, 0, closer)
            self.assertEqual(harness.finish(box, 60).code, harness.EXIT_FATAL)

    def test_the_splash_takes_the_starters_show_value(self):
        self.install.write("lib/Demo.bmp", bmp_file(), "wb")
        # show value (none: no STARTF_USESHOWWINDOW), splash visible, splash minimised
        cases = [("none", 1, 0), ("7", 1, 1), ("2", 1, 1), ("0", 0, 0)]  # 7: SW_SHOWMINNOACTIVE
        for show, visible, iconic in cases:
            with self.subTest(show=show):
                # The application's window comes 3 s after main: the splash is up till then.
                r = harness.run(harness.tool("show_starter"),
                                [show, "stand-in JVM: demo/Demo.main with",
                                 harness.native_path(self.install.exe)],
                                display=True, extra_env=self.settings("3000:500"))
                self.assertEqual(r.code, 0, r)
                self.assertIn("stand-in JVM: window closed\n", r.stdout)
                self.assertIn("splash: exists=1 visible=%d iconic=%d\n" % (visible, iconic),
                              r.stdout)

    def test_without_a_bitmap_no_splash_and_the_jvm_gets_xrs(self):
        with harness.started(self.install.exe, [], display=True,
                             extra_env=self.settings("500:4000")) as proc:
            r, _ = probe("StandinAppWindow", "60")
            self.assertEqual(r.code, 0, r)
            r, _ = probe("VtSplashScreen", "0")
            self.assertEqual(r.code, 1, r)
            r = harness.finish(proc)
        self.assertEqual(r.code, 0, r)
        self.assertIn("stand-in JVM: window closed\n", r.stdout)
        self.assertIn("-Xrs", self.options())

    def test_no_desktop_falls_back_to_the_path_without_a_splash(self):
        self.install.write("lib/Demo.bmp", bmp_file(), "wb")
        r = self.install.run("-doLog", "splashScreen", extra_env=self.settings())
        self.assertEqual(r.code, 0, r)
        self.assertIn("stand-in JVM: demo/Demo.main with 2 argument(s)\n", r.stdout)
        self.assertIn("-Xrs", self.options())
        self.assertIn("No splash screen: CreateWindowExA failed", self.install.log())

    def test_broken_bitmaps_leave_the_application_starting(self):
        for name, data in broken_bmps():
            with self.subTest(name):
                self.install.write("lib/Demo.bmp", data, "wb")
                if os.path.exists(self.install.log_path):
                    os.remove(self.install.log_path)
                r = self.install.run("-doLog", "splashScreen", display=True,
                                     extra_env=self.settings())
                self.assertIn("stand-in JVM: demo/Demo.main with 2 argument(s)\n", r.stdout, r)
                self.assertEqual(r.code, 0, r)
                self.assertIn("-Xrs", self.options())
                self.assertIn("No splash screen: ", self.install.log())


if __name__ == "__main__":
    harness.main()
