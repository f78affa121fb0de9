"""What the Windows program's window list does with real programs under Wine (Wine's
notepad.exe and winemine.exe): their icons, checked through the windows probe and an
independent BMP reader, starting another instance by path, and the poll. What every desktop
shares is in tests/desktop."""

import os
import sys
import unittest

from bmp_reader import read_bmp
from harness import HERE, wait_until

sys.path.insert(0, os.path.join(HERE, "..", "desktop"))
from targets import DesktopTestCase, WineTarget  # noqa: E402
from window_behaviours import WindowBehaviour  # noqa: E402

NOTEPAD = "class:Notepad"
WINEMINE = "title:WineMine"


def key_of(title):
    """The window key of a title (Western European code page)."""
    units = title.encode("utf-16-le")
    return "-1|-2" + "".join(f"|{units[i]}|{units[i + 1]}" for i in range(0, len(units), 2))


def text_of(key):
    numbers = [int(n) for n in key.split("|")[2:]]
    return bytes(numbers).decode("utf-16-le")


class WindowsTestCase(WindowBehaviour, DesktopTestCase):
    """notepad and winemine open beside the server."""

    target_type = WineTarget

    def setUp(self):
        self.probe = self.target.windows_probe
        self.notepad = self.target.program(self, "notepad.exe", NOTEPAD)
        self.winemine = self.target.program(self, "winemine.exe", WINEMINE)
        super().setUp()


class ListAndIcons(WindowsTestCase):
    def test_icons_come_as_bmp_files_with_the_programs_path(self):
        self.window_list()
        for title, program in ((self.notepad.title(), "notepad.exe"),
                               ("WineMine", "winemine.exe")):
            with self.subTest(program):
                encoded_path, data = self.icon(key_of(title))
                path = text_of(encoded_path)
                self.assertTrue(path.lower().endswith("\\" + program), path)
                width, height, planes, bits = self.probe.icon(path)
                bmp = read_bmp(data)
                self.assertEqual((bmp.width, bmp.height, bmp.bits), (width, height, bits))
                self.assertEqual(planes, 1)
                self.assertTrue(any(p != (0, 0, 0) for row in bmp.rows for p in row))

    def test_only_keys_of_the_last_list_get_an_icon(self):
        _, keys = self.window_list()
        encoded_path, _ = self.icon(key_of("WineMine"))
        self.command("438:" + encoded_path)  # a path is no window key
        self.command("438:" + key_of("No Such Window"))
        self.device.expect_silence(1.0)


class Launch(WindowsTestCase):
    def test_the_path_from_an_icon_message_starts_another_instance(self):
        self.window_list()
        encoded_path, _ = self.icon(key_of(self.notepad.title()))
        before = self.probe.count("Notepad")
        self.addCleanup(self.close_extra_notepads, before)
        self.command("127:" + encoded_path)
        self.assertTrue(wait_until(lambda: self.probe.count("Notepad") == before + 1, 15,
                                   interval=0.3))
        title = self.notepad.title()

        def notepads(keys):
            return [k for k in keys if text_of(k) == title or text_of(k).startswith(title + " (")]
        # The list at 100 ms, and the one 3000 ms later when the count had not changed yet.
        _, keys = self.read_list(timeout=5)
        if len(notepads(keys)) == before:
            _, keys = self.read_list(timeout=5)
        _, keys = self.window_list()
        self.assertEqual(len(notepads(keys)), before + 1)
        self.assertIn(key_of(title + " (2)"), keys)

    def close_extra_notepads(self, keep):
        while self.probe.count("Notepad") > keep:
            self.probe.run("close", NOTEPAD)
            if not wait_until(lambda: self.probe.count("Notepad") <= keep, 5, interval=0.2):
                break

class Polling(WindowsTestCase):
    def test_the_poll_sends_a_list_only_when_the_number_of_windows_changed(self):
        self.window_list()
        self.target.crowd(self, 1)
        # The poll runs every 15 s, and waits 10 s after any list.
        _, keys = self.read_list(timeout=27)
        self.assertIn(key_of("Crowd 1"), keys)
        self.device.expect_silence(16)




if __name__ == "__main__":
    unittest.main()
