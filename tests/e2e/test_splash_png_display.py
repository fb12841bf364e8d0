"""The splash from a PNG on a real X display (Xvfb, no compositing manager): lib/<Name>.png
before lib/<Name>.bmp, its transparent parts cut out of the window so the desktop shows
through, its @2x form on a display scaled to 200 %, the main jar's SplashScreen-Image when the
installation has no splash file, and PNG files that do not decode leave the application
starting with the reason in the log. Screenshots are kept in the build's artefacts folder."""

import io
import os
import struct
import subprocess
import unittest
import zipfile
import zlib

import harness
from harness import WINDOWS

from test_splash_display import probe, screen_size, screenshot, splash_windows, x_geometry

if not WINDOWS:
    import launch_apps

ROOT_COLOUR = (0x10, 0x80, 0x70)
BORDER = 20


def inside_colour(x, y, width, height):
    """The image's colour at (x, y) inside its border: two halves, for a place check."""
    return (0xD0, 0x30, 0x30) if x < width // 2 else (0x30, 0x30, 0xD0)


def png_file(width, height, border=BORDER):
    """An RGBA PNG: a fully transparent border `border` pixels wide around an opaque middle."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            if border <= x < width - border and border <= y < height - border:
                raw += bytes(inside_colour(x, y, width, height)) + b"\xff"
            else:
                raw += b"\xff\xff\xff\x00"

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def jar_with_splash(jar_path, entry, image, more=None):
    """The jar rewritten with a SplashScreen-Image attribute and the image at entry (and more
    entries: name -> bytes)."""
    with zipfile.ZipFile(jar_path) as source:
        items = [(info, source.read(info)) for info in source.infolist()]
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in items:
            if info.filename == "META-INF/MANIFEST.MF":
                data = data.rstrip(b"\r\n") + b"\r\nSplashScreen-Image: " + entry.encode() + \
                    b"\r\n\r\n"
            target.writestr(info, data)
        target.writestr(entry, image)
        for name, data in (more or {}).items():
            target.writestr(name, data)
    with open(jar_path, "wb") as f:
        f.write(out.getvalue())


@unittest.skipIf(WINDOWS, "the X11 splash")
class PngSplashTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)
        subprocess.run(["xsetroot", "-solid", "#%02x%02x%02x" % ROOT_COLOUR], check=True,
                       timeout=30)
        self.addCleanup(self.set_dpi, None)

    def set_dpi(self, dpi):
        """Xft.dpi in the display's resources (none: removed)."""
        if dpi is None:
            subprocess.run(["xrdb", "-nocpp", "-remove"], input=b"Xft.dpi\n", timeout=30)
            subprocess.run(["xprop", "-root", "-remove", "RESOURCE_MANAGER"],
                           stderr=subprocess.DEVNULL, timeout=30)
        else:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=b"Xft.dpi: %d\n" % dpi,
                           check=True, timeout=30)

    def shown_splash(self, name, *args):
        """Starts the demo, waits for its splash and returns (screenshot pixel, geometry, log)
        once the splash shows; the application is let run to its end."""
        with harness.started(self.install.exe, ["window:4000:500", "-doLog", "splashScreen"]
                             + list(args), extra_env=launch_apps.runtime_env()) as proc:
            splash = harness.wait_for(splash_windows)
            self.assertTrue(splash, "no splash window appeared")
            pixel = screenshot(name)
            geometry = x_geometry(splash[0])
            r = harness.finish(proc)
        self.assertEqual(r.code, 0, r)
        return pixel, geometry, self.install.log()

    def assert_transparent_border(self, pixel, geometry, image_width, image_height):
        x, y, width, height = geometry
        self.assertEqual((width, height), (image_width, image_height))
        screen_width, screen_height = screen_size()
        self.assertEqual((x, y), (screen_width // 2 - width // 2, screen_height // 2 - height // 2))
        # The corners and edges show the root window; the middle shows the image.
        for px, py in [(2, 2), (width - 3, 2), (2, height - 3), (width - 3, height - 3),
                       (width // 2, 5)]:
            self.assertEqual(pixel(x + px, y + py), ROOT_COLOUR, ("border", px, py))
        for px, py in [(BORDER + 5, height // 2), (width - BORDER - 5, height // 2)]:
            self.assertEqual(pixel(x + px, y + py), inside_colour(px, py, width, height),
                             ("middle", px, py))

    def test_png_before_bmp_with_its_transparent_border_cut_out(self):
        self.install.write("lib/Demo.png", png_file(240, 160), "wb")
        # A BMP beside it is passed over.
        self.install.write("lib/Demo.bmp", b"BM not read", "wb")
        pixel, geometry, log = self.shown_splash("png_splash_transparent")
        self.assert_transparent_border(pixel, geometry, 240, 160)
        self.assertIn("Splash screen shown: " + self.install.path("bin", "..", "lib", "Demo.png"),
                      log)

    def test_under_a_compositing_manager_the_window_has_an_alpha_visual(self):
        # A compositing manager blends a window of a 32-bit visual with the desktop: the
        # splash takes one, with the image in its middle. The manager takes its selection a
        # moment after it starts: a launch before that gets the shaped window, and is tried
        # again.
        self.install.write("lib/Demo.png", png_file(240, 160), "wb")
        manager = subprocess.Popen(["xcompmgr"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(manager.wait)
        self.addCleanup(manager.terminate)
        for attempt in range(10):
            with harness.started(self.install.exe, ["window:3000:300"],
                                 extra_env=launch_apps.runtime_env()) as proc:
                splash = harness.wait_for(splash_windows)
                self.assertTrue(splash, "no splash window appeared")
                info = subprocess.run(["xwininfo", "-id", splash[0]], stdout=subprocess.PIPE,
                                      timeout=30).stdout.decode()
                x, y, width, height = x_geometry(splash[0])
                pixel = harness.wait_for(lambda: self.drawn(x, y), 30)
                r = harness.finish(proc)
            self.assertEqual(r.code, 0, r)
            self.assertTrue(pixel, "the splash's middle was never drawn")
            if "Depth: 32" in info:
                break
        self.assertIn("Depth: 32", info)

    def drawn(self, x, y):
        """A screenshot once the splash's middle shows on it (the manager draws it a moment
        later)."""
        pixel = screenshot("png_splash_composited")
        return pixel if pixel(x + BORDER + 5, y + 80) == inside_colour(
            BORDER + 5, 80, 240, 160) else None

    def test_the_2x_image_on_a_display_at_200_percent(self):
        self.install.write("lib/Demo.png", png_file(120, 80, BORDER // 2), "wb")
        self.install.write("lib/Demo@2x.png", png_file(240, 160), "wb")
        for dpi, width, height, shown in ((None, 120, 80, "Demo.png"),
                                          (192, 240, 160, "Demo@2x.png")):
            with self.subTest(dpi=dpi):
                self.set_dpi(dpi)
                pixel, geometry, log = self.shown_splash("png_splash_dpi_%s" % dpi)
                self.assertEqual(geometry[2:], (width, height))
                self.assertIn("Splash screen shown: " + self.install.path(
                    "bin", "..", "lib", shown), log)
        self.assert_transparent_border(pixel, geometry, 240, 160)

    def test_the_jars_splash_screen_image_without_a_splash_file(self):
        jar_with_splash(self.install.path("lib", "Demo.jar"), "images/splash.png",
                        png_file(240, 160))
        pixel, geometry, log = self.shown_splash("png_splash_from_jar")
        self.assert_transparent_border(pixel, geometry, 240, 160)
        self.assertIn("Splash screen shown: " + self.install.path("bin", "..", "lib", "Demo.jar")
                      + "!/images/splash.png", log)
        # An installation's own file wins over the jar's image.
        self.install.write("lib/Demo.png", png_file(100, 60, 10), "wb")
        pixel, geometry, log = self.shown_splash("png_splash_file_over_jar")
        self.assertEqual(geometry[2:], (100, 60))

    def test_the_jars_2x_image_on_a_display_at_200_percent(self):
        launch_apps.install_app(self.install)
        jar_with_splash(self.install.path("lib", "Demo.jar"), "splash.png",
                        png_file(120, 80, BORDER // 2), {"splash@2x.png": png_file(240, 160)})
        self.set_dpi(192)
        pixel, geometry, log = self.shown_splash("png_splash_jar_2x")
        self.assert_transparent_border(pixel, geometry, 240, 160)
        self.assertIn("!/splash@2x.png", log)

    def test_pngs_that_do_not_decode_leave_the_application_starting(self):
        good = png_file(64, 48)
        huge = bytearray(good)
        struct.pack_into(">II", huge, 16, 16384, 16384)
        bmp = b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) + struct.pack(
            "<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0) + b"\x00\x00\xff\x00"
        cases = [
            ("cut", good[:len(good) // 2], "the PNG file is damaged or cut short"),
            ("huge declared size", bytes(huge),
             "the PNG's declared size is too large for a splash"),
            ("a BMP named .png", bmp, "not a PNG file"),
        ]
        for name, data, why in cases:
            with self.subTest(name):
                self.install.write("lib/Demo.png", data, "wb")
                r = self.install.run("-doLog", "splashScreen",
                                     extra_env=launch_apps.runtime_env())
                self.assertEqual(r.code, 0, r)
                self.assertIn("Demo: main returns\n", r.stdout)
                log = self.install.log()
                self.assertIn("No splash screen: " + why + "\n", log)
                self.assertIn(self.install.path("bin", "..", "lib", "Demo.png"), log)
                self.assertFalse(splash_windows())


@unittest.skipUnless(WINDOWS, "the Win32 layered splash, with the stand-in JVM library")
class WindowsPngSplashTest(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        self.home = harness.standin_home(self)
        self.install.write("lib/Demo.jar", b"stand-in: any file will do", "wb")
        self.display = harness.wine_display()
        self.x_env = dict(os.environ, DISPLAY=self.display)
        subprocess.run(["xsetroot", "-solid", "#%02x%02x%02x" % ROOT_COLOUR], check=True,
                       timeout=30, env=self.x_env)

    def test_the_png_splash_is_a_layered_window_drawn_with_its_alpha(self):
        # Windows composes the layered window's alpha with the desktop. Wine on a plain X
        # server draws it against black: the transparent border shows black there, never the
        # image's colours, and the middle shows the image.
        self.install.write("lib/Demo.png", png_file(240, 160), "wb")
        env = {"USEJREHOMEDIR": harness.native_path(self.home),
               "STANDIN_JVM_MAIN_WINDOW": "4000:500"}
        with harness.started(self.install.exe, ["-doLog", "splashScreen"], display=True,
                             extra_env=env) as proc:
            r, splash = probe("VtSplashScreen", "60")
            self.assertEqual(r.code, 0, r)
            self.assertEqual(splash["layered"], [1])
            left, top, right, bottom = splash["rect"]
            self.assertEqual((right - left, bottom - top), (240, 160))
            old = os.environ.get("DISPLAY")
            os.environ["DISPLAY"] = self.display
            try:
                pixel = harness.wait_for(lambda: self.drawn(left, top), 30)
            finally:
                if old is None:
                    del os.environ["DISPLAY"]
                else:
                    os.environ["DISPLAY"] = old
            self.assertTrue(pixel, "the splash's middle was never drawn")
            for px, py in [(2, 2), (237, 2), (2, 157), (237, 157), (120, 5)]:
                self.assertIn(pixel(left + px, top + py), (ROOT_COLOUR, (0, 0, 0)),
                              ("border", px, py))
            for px in (BORDER + 5, 240 - BORDER - 5):
                self.assertEqual(pixel(left + px, top + 80), inside_colour(px, 80, 240, 160),
                                 ("middle", px))
            r = harness.finish(proc)
        self.assertEqual(r.code, 0, r)
        self.assertIn("Splash screen shown: ", self.install.log())

    def test_the_2x_image_on_a_monitor_at_192_dpi(self):
        self.install.write("lib/Demo.png", png_file(120, 80, BORDER // 2), "wb")
        self.install.write("lib/Demo@2x.png", png_file(240, 160), "wb")
        key = r"HKCU\Control Panel\Desktop"
        env = {"USEJREHOMEDIR": harness.native_path(self.home),
               "STANDIN_JVM_MAIN_WINDOW": "3000:500"}
        # Wine takes the display's DPI from LogPixels when a process starts.
        for dpi, size, shown in ((None, (120, 80), "Demo.png"), (192, (240, 160), "Demo@2x.png")):
            with self.subTest(dpi=dpi):
                if dpi:
                    r = harness.run("reg", ["add", key, "/v", "LogPixels", "/t", "REG_DWORD",
                                            "/d", str(dpi), "/f"])
                    self.assertEqual(r.code, 0, r)
                    self.addCleanup(harness.run, "reg", ["delete", key, "/v", "LogPixels", "/f"])
                with harness.started(self.install.exe, ["-doLog", "splashScreen"],
                                     display=True, extra_env=env) as proc:
                    r, splash = probe("VtSplashScreen", "60")
                    self.assertEqual(r.code, 0, r)
                    left, top, right, bottom = splash["rect"]
                    self.assertEqual((right - left, bottom - top), size)
                    r = harness.finish(proc)
                self.assertEqual(r.code, 0, r)
                self.assertIn("Splash screen shown: %s\\bin\\..\\lib\\%s\n" % (
                    harness.native_path(self.install.root), shown), self.install.log())

    def drawn(self, left, top):
        """A screenshot once the splash's middle shows on it (Wine draws a moment later)."""
        pixel = screenshot("png_splash_wine")
        return pixel if pixel(left + BORDER + 5, top + 80) == inside_colour(
            BORDER + 5, 80, 240, 160) else None


if __name__ == "__main__":
    unittest.main()
