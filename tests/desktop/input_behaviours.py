"""Pointer and keyboard input, checked from outside the server on every desktop: the pointer
as another program reads it, the buttons and wheel turns a watched window receives, the
place of a window the device drags, and what a window is typed."""

import sys
import time

from targets import WHEEL_STEP, wait_until

# Key codes of the device.
KEY_LEFT = 123
KEY_ENTER = 76
DEVICE_KEYS = [
    (122, "F1"), (120, "F2"), (99, "F3"), (118, "F4"), (96, "F5"), (97, "F6"), (98, "F7"),
    (100, "F8"), (101, "F9"), (109, "F10"), (103, "F11"), (111, "F12"), (105, "F13"),
    (107, "F14"), (113, "F15"), (106, "F16"), (123, "Left"), (124, "Right"), (125, "Down"),
    (126, "Up"), (115, "Home"), (116, "Prior"), (121, "Next"), (119, "End"), (53, "Escape"),
    (9, "Tab"), (76, "Return"), (998, "XF86AudioRaiseVolume"), (997, "XF86AudioLowerVolume"),
    (999, "XF86AudioMute"),
]
# Windows' mouse_event flags in a raw button word.
MOVE, LEFT_DOWN, LEFT_UP, X_DOWN, X_UP, WHEEL, ABSOLUTE = \
    0x1, 0x2, 0x4, 0x80, 0x100, 0x800, 0x8000
SECOND_X_BUTTON = 2 << 16
CLICKS = [("down", "left"), ("up", "left"), ("down", "right"), ("up", "right"),
          ("down", "right"), ("up", "right"), ("down", "middle"), ("up", "middle")]


def wheel_events(turns, in_steps, carried=0.0):
    """What a window receives for the wheel turns (in the wheel's units): each as it is, or
    a step for every whole 120 of their running total."""
    if not in_steps:
        return [("wheel", int(turn)) for turn in turns]
    events = []
    for turn in turns:
        carried += turn
        while abs(carried) >= WHEEL_STEP:
            step = WHEEL_STEP if carried > 0 else -WHEEL_STEP
            events.append(("wheel", step))
            carried -= step
    return events


class InputBehaviour:
    def pointer(self):
        return self.target.pointer(self)

    def pointer_becomes(self, expected, timeout=5.0):
        if wait_until(lambda: self.pointer() == expected, timeout, interval=0.05):
            return expected
        return self.pointer()

    def watch(self, title, inner=False):
        """A watched window with the pointer over it, or over its deepest window."""
        watch = self.target.watch(self, title)
        self.target.place_pointer(self, *(watch.inner_point if inner else watch.point))
        return watch


class PointerMovesAndButtons(InputBehaviour):
    def test_relative_moves_truncate_toward_zero_and_stop_at_the_screen_edge(self):
        self.target.place_pointer(self, 300, 300)
        self.send("2:10.9:-5.9")
        self.assertEqual(self.pointer_becomes((310, 295)), (310, 295))
        self.send("2:-0.99:0.99")
        time.sleep(0.2)
        self.assertEqual(self.pointer(), (310, 295))
        self.send("2:5000:-5000")
        edge = (self.target.size[0] - 1, 0)
        self.assertEqual(self.pointer_becomes(edge), edge)

    def test_presses_releases_and_clicks_reach_the_window_under_the_pointer(self):
        window = self.watch("Button Target")
        self.send("3:0", "4:0", "33:1:2", "3:2", "4:2", "33:0:0", "33:0:-1")
        events = window.events(8)
        self.assertEqual(events, CLICKS)
        self.assertEqual(window.settle(), events)  # nothing more came

    def test_raw_button_words_press_the_buttons_they_name_and_the_side_buttons(self):
        self.can("side buttons")
        window = self.watch("Raw Target")
        self.send(f"3:{LEFT_DOWN | LEFT_UP}", f"3:{X_DOWN}", f"4:{X_UP}",
                  f"3:{X_DOWN | SECOND_X_BUTTON}", f"4:{X_UP | SECOND_X_BUTTON}")
        self.assertEqual(window.events(6), [("down", "left"), ("up", "left"), ("down", "side"),
                                            ("up", "side"), ("down", "extra"), ("up", "extra")])
        # An absolute move in a raw word goes to its coordinates, which are 0; a relative
        # move and a wheel turn of 0 do nothing.
        self.send(f"3:{MOVE | ABSOLUTE}")
        self.assertEqual(self.pointer_becomes((0, 0)), (0, 0))
        self.send(f"3:{MOVE | WHEEL}")
        self.assertEqual(self.pointer(), (0, 0))
        self.assertEqual(len(window.settle()), 6)

    def test_buttons_held_are_released_when_the_device_leaves(self):
        window = self.watch("Release Target")
        held = ["left"] if self.target.cannot.get("side buttons") else ["left", "side"]
        self.send("3:0", *([f"3:{X_DOWN}"] if "side" in held else []))
        self.assertEqual(len(window.events(len(held))), len(held))
        self.device.close()
        self.assertEqual(sorted(window.events(2 * len(held))),
                         sorted([("down", b) for b in held] + [("up", b) for b in held]))

    def test_the_wheel_turns_the_deepest_window_under_the_pointer(self):
        window = self.watch("Wheel Target", inner=True)
        # 24 * 5 = 120 is one step away from the user; -48 * 5 two toward; -0.1 nothing
        # but a rest carried. Then three turns of 50 make one step.
        turns = [120, -240, -0.5, 50, 50, 50, 50]
        self.send("1:5:24", "1:0:-48", "1:0:-0.1", *["1:0:10"] * 4)
        expected = wheel_events(turns, self.target.wheel_in_steps)
        self.assertEqual(window.events(len(expected)), expected)
        self.assertEqual(window.settle(), expected)


class Glides(InputBehaviour):
    def test_cursor_glide_moves_by_the_expected_total_and_stops_by_itself(self):
        self.target.place_pointer(self, 100, 600)
        started = time.monotonic()
        self.send("302:30:0:1.5", "302:0:300:1.5")  # the second start is ignored
        self.assertEqual(self.pointer_becomes((124, 600)), (124, 600))
        # Eleven steps of 23 ms; then it rests.
        self.assertLess(time.monotonic() - started, 3.0)
        time.sleep(0.5)
        self.assertEqual(self.pointer(), (124, 600))

    def test_cursor_glide_turns_round_at_the_screen_edge(self):
        right = self.target.size[0] - 1
        self.target.place_pointer(self, right - 8, 400)
        self.send("302:60:0:2")  # steps of 20, 10, 5, 2 and 1
        # Held at the edge instead of 20 past it, then back by 10, 5, 2 and 1.
        self.assertEqual(self.pointer_becomes((right - 18, 400)), (right - 18, 400))

    def test_scroll_glide_turns_the_wheel_by_decaying_amounts(self):
        window = self.watch("Glide Target", inner=True)
        self.send("301:0:60:2")
        expected = wheel_events([300, 150, 75, 37, 18, 9, 4], self.target.wheel_in_steps)
        self.assertEqual(window.events(len(expected)), expected)
        self.assertEqual(window.settle(0.5), expected)

    def test_endless_glide_stops_on_command_and_on_disconnect(self):
        self.target.place_pointer(self, 100, 500)
        self.send("302:6:0:1")  # a decay of 1 never comes to rest
        self.assertTrue(wait_until(lambda: self.pointer()[0] > 110, 5, interval=0.05))
        self.send("45")
        time.sleep(0.2)
        stopped = self.pointer()
        time.sleep(0.4)
        self.assertEqual(self.pointer(), stopped)
        self.send("302:6:0:1")
        self.assertTrue(wait_until(lambda: self.pointer()[0] > stopped[0] + 10, 5,
                                   interval=0.05))
        self.device.close()
        time.sleep(0.3)
        left_at = self.pointer()
        time.sleep(0.4)
        self.assertEqual(self.pointer(), left_at)


class WindowDrag(InputBehaviour):
    def test_grab_drag_and_release_move_the_window_under_the_pointer(self):
        self.can("window drag")
        window = self.target.watch(self, "Drag Target", 200, 150)
        before = window.frame
        x, y = window.inner_point
        self.target.place_pointer(self, x, y)
        self.send("19")  # the window is taken, and clicked once
        self.assertEqual(window.events(2), [("down", "left"), ("up", "left")])
        self.send("20:30.7:20.2")
        moved = (before[0] + 30, before[1] + 20, before[2], before[3])
        self.assertTrue(wait_until(lambda: self.target.frame(window) == moved, 5,
                                   interval=0.1), self.target.frame(window))
        self.assertEqual(self.pointer(), (x + 30, y + 20))

        self.send("20:-1000:0")  # the left edge would leave the desktop: nothing moves
        time.sleep(0.3)
        self.assertEqual(self.target.frame(window), moved)
        self.assertEqual(self.pointer(), (x + 30, y + 20))

        self.send("201", "20:30:20")
        time.sleep(0.3)
        self.assertEqual(self.target.frame(window), moved)

    def test_a_window_taken_by_its_title_bar_moves_step_by_step(self):
        self.can("window drag")
        self.can("title bar")
        window = self.target.watch(self, "Title Drag", 300, 200)
        before = window.frame
        # The title bar belongs to the frame, not to the client area.
        self.target.place_pointer(self, before[0] + 60, before[1] + 5)
        self.send("19", *["20:4:3"] * 10)
        expected = (before[0] + 40, before[1] + 30, before[2], before[3])
        self.assertTrue(wait_until(lambda: self.target.frame(window) == expected, 5,
                                   interval=0.1), self.target.frame(window))


class Typing(InputBehaviour):
    def setUp(self):
        super().setUp()
        self.typed = self.target.typing_window(self)

    def type_text(self, text):
        self.send(*[f"5:{c}" for c in text.encode("cp1252")])

    def text_becomes(self, expected, timeout=5.0):
        wait_until(lambda: self.typed.text() == expected, timeout, interval=0.05)
        return self.typed.text()

    def test_characters_capitals_symbols_digits_blanks_enter_and_tab(self):
        text = 'Hello, World! #42 & "Tavrix" (100%) ~_+{}|:<>?[]\\;\',./`=-'
        self.type_text(text)
        self.send(f"6:{KEY_ENTER}:0")
        self.type_text("\tx y\t9")
        expected = text + "\n\tx y\t9"
        self.assertEqual(self.text_becomes(expected), expected)

    def test_special_keys_and_modifiers_go_by_keysym(self):
        self.can("keysyms")
        self.send(*[f"6:{code}:0" for code, _ in DEVICE_KEYS])
        names = [name for _, name in DEVICE_KEYS]
        self.assertTrue(wait_until(lambda: self.typed.pressed() == names, 5),
                        self.typed.pressed())
        self.send(f"6:{KEY_LEFT}:15", "7:97:4")  # all four modifiers with Left; Ctrl+a
        wait_until(lambda: len(self.typed.keys()) >= 2 * len(names) + 14, 5)
        self.assertEqual(self.typed.keys()[2 * len(names):], [
            ("down", "Super_L"), ("down", "Alt_L"), ("down", "Control_L"), ("down", "Shift_L"),
            ("down", "Left"), ("up", "Left"), ("up", "Shift_L"), ("up", "Control_L"),
            ("up", "Alt_L"), ("up", "Super_L"), ("down", "Control_L"), ("down", "a"),
            ("up", "a"), ("up", "Control_L")])

    def test_special_keys_and_ctrl_work_in_a_text_editor(self):
        self.can("text editing")
        self.type_text("ab")
        self.send(f"6:{KEY_LEFT}:0")
        self.type_text("X")
        self.assertEqual(self.text_becomes("aXb"), "aXb")
        self.send("7:97:4", "5:90")  # Ctrl+a, then Z
        self.assertEqual(self.text_becomes("Z"), "Z")

    def test_characters_no_key_of_the_layout_makes_arrive_all_the_same(self):
        self.can("non-layout characters")
        keymap = None if self.target.cannot.get("keymap") else self.target.keymap()
        # e-acute and the euro sign of the ANSI code page; a per mille sign and a dagger,
        # which no key of a Latin layout types.
        text = "a\u00e9\u20ac\u00e9\u2030\u2020"
        # A new window loads its keymap at its first key; a keymap change under way then is
        # libX11's to lose (seldom), which no window open for longer meets.
        self.type_text(text[0])
        self.assertEqual(self.text_becomes(text[0]), text[0])
        self.type_text(text[1:])
        self.assertEqual(self.text_becomes(text), text)
        pressed = self.typed.pressed()
        if pressed is not None:
            self.assertEqual(pressed, ["a", "eacute", "EuroSign", "eacute", "permille",
                                       "dagger"])
        if keymap is not None:
            # The spare keys are given back a few seconds after the last stroke, once every
            # client has read them.
            self.assertTrue(wait_until(lambda: self.target.keymap() == keymap, 10),
                            "the spare keys were not given back")

    def test_unknown_key_codes_type_nothing(self):
        self.type_text("k")
        self.send("6:0:0", "6:12345:15", "6:-1:0")
        self.type_text("m")
        self.assertEqual(self.text_becomes("km"), "km")


class Timing(InputBehaviour):
    def test_move_round_trips(self):
        self.target.place_pointer(self, 100, 100)
        samples = []
        for _ in range(50):
            started = time.perf_counter()
            self.send("2:1:0")
            samples.append(time.perf_counter() - started)
        samples.sort()
        self.assertEqual(self.pointer_becomes((150, 100)), (150, 100))
        # The list that follows a burst of moves comes once they have all been carried out.
        burst = 500
        started = time.perf_counter()
        self.device.send(b"2:0:1\n" * burst + b"656\n")
        while b"124:" not in self.device.read_line(timeout=10):
            pass
        burst_seconds = time.perf_counter() - started
        self.assertEqual(self.pointer_becomes((150, 600)), (150, 600))
        print(f"\n{self.target.name} move: median {samples[25] * 1000:.2f} ms, 90% "
              f"{samples[45] * 1000:.2f} ms a round trip; burst of {burst} and a list in "
              f"{burst_seconds * 1000:.1f} ms", file=sys.stderr)
        self.assertLess(samples[25], 0.05)


BEHAVIOURS = [PointerMovesAndButtons, Glides, WindowDrag, Typing, Timing]
