"""What only the native server's wlroots route has, on a headless sway: its start without X,
scaled outputs, a compositor that is slow or stops, a seat's layout from XKB's defaults, and
the window list as sway's own tree tells it. What every desktop shares is in tests/desktop."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from targets import DesktopTestCase, SwayTarget, SwayTyped, wait_until  # noqa: E402
from window_behaviours import WindowBehaviour  # noqa: E402
from probe_client import key_of, text_of  # noqa: E402


class RouteTestCase(DesktopTestCase):
    """One probe window filling the output, one server without a password, one device."""

    target_type = SwayTarget

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session = cls.target.session

class Start(RouteTestCase):
    def test_it_serves_without_an_x_display_and_says_its_route(self):
        lines = self.server.stderr_lines()
        self.assertTrue(any("wlroots route" in line for line in lines), lines)
        self.assertTrue(any("dragging a window does nothing" in line for line in lines), lines)
        self.assertNotIn("DISPLAY", self.session.env)


class Pointer(RouteTestCase):
    def test_moves_are_in_the_layouts_logical_pixels_at_a_fractional_scale(self):
        output = "output HEADLESS-1 scale "
        self.assertIsNotNone(self.session.swaymsg("command", output + "1.5"))
        self.addCleanup(self.session.swaymsg, "command", output + "1")
        # The output's wl_output scale says 2 here; its layout box is 1280 / 1.5 wide.
        rect = self.session.swaymsg("get_outputs")[0]["rect"]
        self.assertLess(rect["width"], 1280)

        def lands(x, y):
            self.send(f"7777:{x}:{y}:0")
            return self.route_window.settle("motion")[-1:] == [[str(x), str(y)]]
        self.assertTrue(wait_until(lambda: lands(400, 300), 5), self.route_window.settle("motion"))
        # The kept position stops at the layout's edge too: a move back comes back from it.
        self.send("2:5000:5000", "2:-100:-100")
        self.assertEqual(self.route_window.settle("motion")[-1],
                         [str(rect["width"] - 101), str(rect["height"] - 101)])

    def test_a_burst_of_moves_waits_for_the_compositor_rather_than_losing_it(self):
        # Faster than sway reads them: the server's socket fills up on the way. (The
        # acknowledgements a device doesn't read in time are dropped.)
        data = b"2:1:0\n2:-1:0\n" * 3000
        for i in range(0, len(data), 512):
            self.device.send(data[i:i + 512])
        self.device.send(b"7777:50:60:0\n")
        self.assertTrue(self.route_window.wait_line(lambda line: line == "motion 50 60", 10))
        self.assertFalse([line for line in self.server.stderr_lines() if "Error" in line])

    def test_a_compositor_that_stops_reading_ends_the_server_rather_than_hanging_it(self):
        sway = self.session.process.pid
        os.kill(sway, signal.SIGSTOP)
        self.addCleanup(os.kill, sway, signal.SIGCONT)
        data = b"2:1:0\n2:-1:0\n" * 20000
        try:
            for i in range(0, len(data), 4096):
                self.device.send(data[i:i + 4096])
        except OSError:
            pass  # the server went first
        # It waits for room once; when what it queued meanwhile overflows, the connection
        # has failed and the session is over for it.
        self.assertIsNotNone(self.server.wait_for_line(lambda line: "session is over" in line,
                                                       30), self.server.stderr_lines())
        self.assertTrue(wait_until(lambda: self.server.process.poll() is not None, 10))


class GermanLayout(RouteTestCase):
    # A seat without a keyboard of its own: the layout comes from XKB's defaults.
    server_env = {"XKB_DEFAULT_LAYOUT": "de"}

    def test_characters_go_on_the_keys_and_levels_of_the_layout(self):
        text = "zy€@ä‰"
        self.send(*[f"5:{c}" for c in text.encode("cp1252")])
        typed = SwayTyped(self.route_window)
        self.assertEqual(typed.text(), text)
        # The German keys and levels: z and y swapped, the euro sign and the at sign on the
        # third level, a-umlaut a key of its own; per mille on a spare key.
        self.assertEqual(typed.pressed(), ["z", "y", "ISO_Level3_Shift", "EuroSign",
                                           "ISO_Level3_Shift", "at", "adiaeresis", "permille"])


class Windows(WindowBehaviour, RouteTestCase):
    def test_the_icon_comes_from_the_applications_desktop_file(self):
        title = self.target.icon_window(self)
        self.window_list()
        path, bmp = self.icon(key_of(title))
        self.assertTrue(text_of(path).endswith("/applications/org.tavrix.Painted.desktop"))
        self.assertEqual(bmp[:2], b"BM")
        # The first pixel of the bottom row, BGR(A): blue.
        offset = int.from_bytes(bmp[10:14], "little")
        self.assertEqual(tuple(bmp[offset:offset + 3]), (255, 0, 0))


if __name__ == "__main__":
    unittest.main()
