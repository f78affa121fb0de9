"""A program in a folder named outside Latin-1, started by its encoded path: the path's UTF-8
goes to the system exactly. (Titles in every script are a shared case in tests/desktop.)"""

import os
import tempfile
import unittest

from native_harness import wait_until
from probe_client import key_of
from test_native_windows import WindowsTestCase


class UnicodePaths(WindowsTestCase):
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
