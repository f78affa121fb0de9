"""Titles and program paths in any script under Wine: windows listed under the keys of their
exact UTF-16 units and activated by them, and a program in a folder with a Cyrillic name
started by its encoded path, its icon message naming that path."""

import os
import shutil
import subprocess
import unittest

from bmp_reader import read_bmp
from harness import stop_process, wait_until
from test_windows import WindowsTestCase, key_of, text_of

TITLES = ["Окно заметок", "Παράθυρο", "日本語のメモ", "Notes 🎵 café"]
FOLDER = "Программы"
# The window the probe opens when started with nothing to do.
ALONE_CLASS = "TavrixTitledWindow"
ALONE_TITLE = "Tavrix probe alone"


class UnicodeTitlesAndPaths(WindowsTestCase):
    def open_titled(self, titles):
        """Handles of new windows with these titles, kept open for the test."""
        arguments = [title.encode("utf-8").hex() for title in titles]
        probe = subprocess.Popen([self.target.session.wine, self.probe.exe, "titled", "120", *arguments],
                                 env=self.target.session.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(probe.stdout.close)
        self.addCleanup(stop_process, probe)
        lines = [probe.stdout.readline().strip() for _ in range(len(titles) + 1)]
        self.assertEqual(lines[-1], b"ready", lines)
        return [int(line) for line in lines[:-1]]

    def foreground(self):
        return int(self.probe.run("foreground").split()[0])

    def test_titles_in_four_scripts_are_listed_exactly_and_activated_by_their_keys(self):
        windows = self.open_titled(TITLES)
        _, keys = self.window_list()
        listed = [text_of(key) for key in keys]
        for title in TITLES:
            self.assertIn(key_of(title), keys, f"{title!r} not in {listed!r}")
        for window, title in zip(windows, TITLES):
            with self.subTest(title):
                self.command("127:" + key_of(title))
                index, keys = self.read_list(timeout=3)
                self.assertEqual(text_of(keys[index]), title)
                self.assertTrue(wait_until(lambda: self.foreground() == window, 5, interval=0.2))

    def test_a_program_in_a_cyrillic_folder_is_launched_and_named_by_its_icon_message(self):
        # The probe rather than a copy of notepad: Wine runs a copy of a built-in program from
        # the system folder, which would hide the path.
        folder = os.path.join(self.target.session.drive_c, FOLDER)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(self.probe.exe, os.path.join(folder, "probe.exe"))
        program = "C:\\" + FOLDER + "\\probe.exe"
        self.window_list()
        self.command("127:" + key_of(program))
        self.addCleanup(self.probe.run, "close", "class:" + ALONE_CLASS)
        self.assertTrue(wait_until(lambda: self.probe.count(ALONE_CLASS) == 1, 15,
                                   interval=0.3))
        # The list at 100 ms, and the one 3000 ms later when the count had not changed yet.
        _, keys = self.read_list(timeout=5)
        if key_of(ALONE_TITLE) not in keys:
            _, keys = self.read_list(timeout=5)
        self.assertIn(key_of(ALONE_TITLE), keys)
        path, data = self.icon(key_of(ALONE_TITLE))
        self.assertEqual(text_of(path).lower(), program.lower())
        self.assertGreater(read_bmp(data).width, 0)


if __name__ == "__main__":
    unittest.main()
