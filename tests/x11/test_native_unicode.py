"""Titles and program paths in any script, exactly: listed under the keys of their UTF-16
units, activated by those keys, and a program in a folder named outside Latin-1 started by
its encoded path."""

import os
import tempfile
import unittest

from native_harness import wait_until
from probe_client import key_of
from test_native_windows import WindowsTestCase

TITLES = ["Окно заметок", "Παράθυρο", "日本語のメモ", "Notes 🎵 café"]


class UnicodeWindows(WindowsTestCase):
    def test_titles_in_four_scripts_are_listed_exactly_and_activated_by_their_keys(self):
        windows = [self.window(title, 60 + 90 * i, 60 + 60 * i)
                   for i, title in enumerate(TITLES)]
        _, keys = self.window_list()
        for title in TITLES:
            self.assertIn(key_of(title), keys, title)
        for window, title in zip(windows, TITLES):
            self.command("127:" + key_of(title))
            index, keys = self.read_list(timeout=3)
            self.assertEqual(keys[index], key_of(title))
            self.assertTrue(wait_until(lambda: self.probe.active() == window.id, 5), title)

    def test_a_program_under_a_cyrillic_and_japanese_path_is_launched(self):
        folder = os.path.join(tempfile.mkdtemp(dir=self.session.root), "Программы 日本")
        os.makedirs(folder)
        ran = os.path.join(folder, "ran.txt")
        program = os.path.join(folder, "заметки")
        with open(program, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s" "$0" > "{ran}"\n')
        os.chmod(program, 0o755)
        self.command("127:" + key_of(program))
        self.read_list(timeout=3)
        self.assertTrue(wait_until(lambda: os.path.exists(ran) and os.path.getsize(ran), 5))
        with open(ran, encoding="utf-8") as f:
            self.assertEqual(f.read(), program)


if __name__ == "__main__":
    unittest.main()
