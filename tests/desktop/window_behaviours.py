"""The list of open windows, and switching to and closing them, on every desktop: probe
windows with known titles, checked against what the desktop itself says from outside."""

import sys
import time

from targets import wait_until
from probe_client import key_of, text_of  # noqa: E402 (on the path once targets is in)


class WindowBehaviour:
    def command(self, line):
        self.device.send(line.encode("ascii") + b"\n")
        self.device.expect_ack()

    def read_list(self, timeout=5.0):
        """(foreground index, keys) of the next window list."""
        line = self.device.read_line(timeout=timeout).decode("ascii")
        self.assertTrue(line.startswith("124:") and line.endswith("\n"), line)
        fields = line[:-1].split(":")
        return int(fields[1]), fields[2:]

    def window_list(self):
        self.command("656")
        return self.read_list()

    def icon(self, key, timeout=5.0):
        """(path as a key, BMP bytes) of the answer to 438."""
        self.command("438:" + key)
        header = self.device.read_line(timeout=timeout).decode("ascii")
        code, answered_key, path, length = header[:-1].split(":")
        self.assertEqual((code, answered_key), ("439", key))
        return path, self.device.read_exact(int(length), timeout=timeout)


# Titles in four scripts, one beyond the basic plane: the key carries its surrogate pair.
SCRIPTS = ["\u041e\u043a\u043d\u043e \u0437\u0430\u043c\u0435\u0442\u043e\u043a",
           "\u03a0\u03b1\u03c1\u03ac\u03b8\u03c5\u03c1\u03bf",
           "\u65e5\u672c\u8a9e\u306e\u30e1\u30e2", "Notes \U0001f3b5 caf\u00e9"]


class ListActivateClose(WindowBehaviour):
    def test_titles_in_every_script_are_listed_exactly_and_activated_by_their_keys(self):
        self.can("unicode titles")
        for title in SCRIPTS:
            self.target.open_window(self, title)
        _, keys = self.window_list()
        for title in SCRIPTS:
            self.assertIn(key_of(title), keys, [text_of(key) for key in keys])
        for title in SCRIPTS:
            with self.subTest(title=title):
                self.command("127:" + key_of(title))
                index, keys = self.read_list(timeout=3)
                self.assertEqual(text_of(keys[index]), title)
                self.assertTrue(wait_until(lambda: self.target.focused_title() == title, 5),
                                self.target.focused_title())

    def test_the_list_is_in_key_order_numbers_repeated_titles_and_names_the_foreground(self):
        for title in ("Twin", "Twin", "Caf\u00e9 \u00e0 10 \u20ac", "Front"):
            self.target.open_window(self, title)
        index, keys = self.window_list()
        self.assertEqual(keys, sorted(keys, key=lambda k: k.encode()))
        self.assertEqual(len(set(keys)), len(keys))
        titles = {"Twin", "Twin (2)", "Caf\u00e9 \u00e0 10 \u20ac", "Front"}
        self.assertTrue({key_of(t) for t in titles} <= set(keys), [text_of(k) for k in keys])
        self.assertEqual(text_of(keys[index]), self.target.focused_title())

    def test_activation_restores_the_window_and_the_next_list_names_it(self):
        window = self.target.open_window(self, "Minimized", 100, 100)
        self.target.open_window(self, "Covering", 150, 150)
        self.window_list()
        if not self.target.cannot.get("minimize"):
            self.target.minimize(window)
            self.assertTrue(wait_until(lambda: self.target.minimized(window), 5))
        sent = time.monotonic()
        self.command("127:" + key_of("Minimized"))
        index, keys = self.read_list(timeout=3)
        self.assertLess(time.monotonic() - sent, 2.0)
        self.assertEqual(keys[index], key_of("Minimized"))
        self.assertTrue(wait_until(lambda: self.target.focused_title() == "Minimized", 5),
                        self.target.focused_title())
        if not self.target.cannot.get("minimize"):
            self.assertFalse(self.target.minimized(window))
        self.device.expect_silence(0.5)  # a true result ends the sequence

    def test_close_asks_the_window_and_a_later_list_leaves_it_out(self):
        window = self.target.open_window(self, "Polite")
        self.window_list()
        self.command("129:" + key_of("Polite"))
        self.assertTrue(wait_until(lambda: self.target.gone(window), 5))
        # A list follows the close, and another 3 s later where the first still named it.
        _, keys = self.read_list(timeout=3)
        if key_of("Polite") in keys:
            _, keys = self.read_list(timeout=5)
        self.assertNotIn(key_of("Polite"), keys)
        self.assertNotIn(key_of("Polite"), self.window_list()[1])

    def test_unknown_keys_close_nothing_and_get_no_icon(self):
        window = self.target.open_window(self, "Kept")
        self.window_list()
        self.command("129:" + key_of("No Such Window"))
        self.command("438:" + key_of("No Such Window"))
        self.device.expect_silence(0.5)
        self.assertFalse(self.target.gone(window))


class Performance(WindowBehaviour):
    def test_two_hundred_windows_list_and_icon_round_trips(self):
        self.target.crowd(self, 200)
        title = self.target.icon_window(self)
        self.window_list()  # the first listing of the crowd
        started = time.perf_counter()
        _, keys = self.window_list()
        list_seconds = time.perf_counter() - started
        self.assertGreaterEqual(len(keys), 201)
        started = time.perf_counter()
        _, data = self.icon(key_of(title))
        icon_seconds = time.perf_counter() - started
        self.assertEqual(data[:2], b"BM")
        print(f"\n{self.target.name}, 200 windows: 656 round trip {list_seconds * 1000:.1f} ms "
              f"for {len(keys)} keys; 438 round trip {icon_seconds * 1000:.1f} ms for "
              f"{len(data)} bytes", file=sys.stderr)
        self.assertLess(list_seconds, 2.0)
        self.assertLess(icon_seconds, 2.0)


BEHAVIOURS = [ListActivateClose, Performance]
