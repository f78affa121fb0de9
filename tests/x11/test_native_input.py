"""Keyboard input only the native server on X11 has: a layout with a third level, chosen with
setxkbmap, and the key combination X keeps for itself. What every desktop shares is in
tests/desktop."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from targets import DesktopTestCase, X11Target, wait_until  # noqa: E402


class X11Typing(DesktopTestCase):
    target_type = X11Target

    def setUp(self):
        super().setUp()
        self.typed = self.target.typing_window(self)

    def test_characters_of_the_third_level_are_typed_with_its_shift(self):
        session = self.target.session
        self.assertEqual(session.run(["setxkbmap", "fr"]).returncode, 0)
        self.addCleanup(session.run, ["setxkbmap", "us"])
        # The server rereads the keymap when X tells it of the change; give that a moment.
        time.sleep(0.5)
        before = self.target.keymap()
        expected = "é€a@É"
        self.send(*[f"5:{c}" for c in expected.encode("cp1252")])
        self.assertTrue(wait_until(lambda: self.typed.text() == expected, 5),
                        self.typed.text())
        # On the French layout e-acute has a key, the euro sign and the at sign are on
        # the third level, and the capital e-acute has no key.
        self.assertEqual(self.typed.pressed(), [
            "eacute", "ISO_Level3_Shift", "EuroSign", "a", "ISO_Level3_Shift", "at",
            "Eacute"])
        keys = self.typed.window.input_events()
        self.assertEqual([e[0] for e in keys[2:6]], ["keydown", "keydown", "keyup", "keyup"])
        self.assertIn(f"\n{keys[0][1]} ", "\n" + before)  # e-acute from the layout
        self.assertTrue(wait_until(lambda: self.target.keymap() == before, 10))

    def test_ctrl_alt_backspace_types_nothing(self):
        self.send("7:8:6", "5:8")
        self.assertTrue(wait_until(lambda: self.typed.pressed() == ["BackSpace"], 5),
                        self.typed.pressed())


if __name__ == "__main__":
    unittest.main()
