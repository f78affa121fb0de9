"""A program in a folder with a Cyrillic name, under Wine: started by code 127 with its
encoded path."""

import os
import shutil
import unittest

from harness import wait_until
from test_windows import WindowsTestCase, key_of

FOLDER = "Программы"


class CyrillicFolder(WindowsTestCase):
    def test_a_program_in_a_cyrillic_folder_is_launched_by_its_encoded_path(self):
        folder = os.path.join(self.session.drive_c, FOLDER)
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(self.session.drive_c, "windows", "notepad.exe"), folder)
        before = self.probe.count("Notepad")
        self.addCleanup(self.close_extra_notepads, before)
        self.command("127:" + key_of("C:\\" + FOLDER + "\\notepad.exe"))
        self.assertTrue(wait_until(lambda: self.probe.count("Notepad") == before + 1, 15,
                                   interval=0.3))


if __name__ == "__main__":
    unittest.main()
