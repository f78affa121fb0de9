"""Input only the Windows program is given: characters its layout can't make, with
modifiers, and wild values. What every desktop shares is in tests/desktop."""

import os
import sys
import time
import unittest

from harness import Device, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from targets import DesktopTestCase, WineTarget  # noqa: E402


class WineInput(DesktopTestCase):
    target_type = WineTarget

    def test_unproducible_characters_with_modifiers_type_nothing(self):
        notepad = self.target.typing_window(self)
        _, out = self.target.session.run_windows(self.target.probe.exe, "keyscan", "233", "40")
        unproducible = [line.split()[0] for line in out.splitlines() if line.endswith("ffff")]
        self.assertTrue(unproducible, "the layout produces every character tried")
        self.send("5:107", *[f"7:{c}:8" for c in unproducible], "5:109")
        self.assertTrue(wait_until(lambda: notepad.text() == "km", 5), notepad.text())

    def test_wild_values_neither_crash_nor_hang_the_server(self):
        window = self.target.watch(self, "Bad Input Target")
        probe = self.target.probe
        probe.set_cursor(*window.point)
        self.send("2:nan:inf", "2:1e39:-1e39", "2:-inf:nan")
        probe.set_cursor(*window.point)
        self.send("1:0:1e30", "1:0:-inf", "33:0:2000000000", "3:12345", "302:nan:1:1.5",
                  "302:1:1:0", "301:1:inf:2", "301:1e38:1e38:-5", "20:nan:nan",
                  "20:1e30:-1e30", "201", "6:2147483647:2147483647", "7:-99999:-1",
                  "4:-7")  # every flag bit: an absolute move to the corner among them
        start = time.monotonic()
        probe.set_cursor(300, 300)
        self.send("2:5:5")
        self.assertTrue(wait_until(lambda: probe.cursor() == (305, 305), 5), probe.cursor())
        self.assertLess(time.monotonic() - start, 5.0)
        # The huge click count was held to its bound: a hundred clicks, not two billion.
        downs = [e for e in window.settle(1.0) if e == ("down", "left")]
        self.assertEqual(len(downs), 100)
        self.assertIsNone(self.server.process.poll())
        self.device.close()
        # The server takes the next device as usual.
        again = Device(self.server.port)
        self.addCleanup(again.close)
        self.assertTrue(again.read_line().startswith(b"1000:"))


if __name__ == "__main__":
    unittest.main()
