"""The Linux splash looks for lib/<Name>.bmp before anything of X11: without the file, a start
with DISPLAY set neither loads libX11 nor connects to the display (a distant or stale one
could hold the start back). A listening socket stands in for the display's server and counts
who connects."""

import os
import socket
import threading
import unittest

import harness
import launch_apps

# A BMP header is enough for the control row: the connection comes before the file is read.
SOME_BITMAP = b"BM" + b"\0" * 60


class FakeDisplay:
    """A TCP socket where the X server of DISPLAY=127.0.0.1:N would listen. It takes each
    connection, counts it and hangs up, so that XOpenDisplay fails at once."""

    def __init__(self):
        self.connections = 0
        self.sock = None
        for number in range(150, 250):
            candidate = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                candidate.bind(("127.0.0.1", 6000 + number))
            except OSError:
                candidate.close()
                continue
            self.sock, self.display = candidate, "127.0.0.1:%d" % number
            break
        if self.sock is None:
            raise unittest.SkipTest("no free port for a fake display")
        self.sock.listen(8)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.connections += 1
            conn.close()

    def close(self):
        self.sock.close()


@unittest.skipIf(harness.WINDOWS, "the X11 splash")
class SplashBeforeX11Test(harness.InstallTestCase):
    name = "Demo"

    def setUp(self):
        super().setUp()
        launch_apps.install_app(self.install)
        self.display = FakeDisplay()
        self.addCleanup(self.display.close)

    def test_no_bitmap_means_no_connection_to_the_display(self):
        cases = [
            # bitmap, connections expected, why there is no splash
            (None, 0, "No splash screen: no bitmap file\n"),
            # Control: with a bitmap the display is asked (and fails here).
            (SOME_BITMAP, 1, "No splash screen: the display named by DISPLAY cannot be opened\n"),
        ]
        for data, connections, why in cases:
            with self.subTest(bitmap=data is not None):
                bitmap = self.install.path("lib", "Demo.bmp")
                if data is None and os.path.exists(bitmap):
                    os.remove(bitmap)
                elif data is not None:
                    self.install.write("lib/Demo.bmp", data, "wb")
                before = self.display.connections
                env = dict(launch_apps.runtime_env(), DISPLAY=self.display.display)
                r = self.install.run("-doLog", "splashScreen", extra_env=env)
                self.assertEqual(r.code, 0, r)
                self.assertIn("Demo: main returns\n", r.stdout)
                self.assertIn(why, self.install.log())
                got = self.display.connections - before
                self.assertEqual(min(got, 1), connections, "connections: %d" % got)


if __name__ == "__main__":
    harness.main()
