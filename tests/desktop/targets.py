"""The desktops the device behaviours run on. A target starts the server on its desktop and
observes that desktop from outside: the pointer, the buttons and wheel turns a watched window
receives, the text and keys a window is typed, and the windows with their titles and focus.
Each behaviour module names its test classes once; suite_for makes one copy of each per
target, with the target in the test's name. Adding a desktop means adding a target here."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# After the running suite's own folder, which comes first.
for folder in ("e2e", "x11", "wayland"):
    sys.path.append(os.path.join(HERE, "..", folder))

from harness import Device, free_port, settings_text, stop_process, wait_until  # noqa: E402

# Linux input codes and X button numbers of the buttons, and the names used here.
LINUX_BUTTONS = {272: "left", 273: "right", 274: "middle", 275: "side", 276: "extra"}
X_BUTTONS = {1: "left", 2: "middle", 3: "right", 8: "side", 9: "extra"}
WHEEL_STEP = 120


class Target:
    """One desktop for the whole run, made on first use. Where its desktop says it can't run
    here (sway not installed), every test on it is skipped with that reason; any other
    failure to start is an error of each test."""

    name = ""
    size = (0, 0)
    # Whether the server turns the wheel in whole steps, carrying the rest (the native
    # server), or passes every turn on as it is (the Windows program).
    wheel_in_steps = True
    # Why a behaviour can't be had or seen on this desktop: {behaviour: reason}.
    cannot = {}
    _made = {}

    @classmethod
    def get(cls):
        made = Target._made.get(cls.name)
        if made is None:
            try:
                made = cls()
            except (OSError, RuntimeError, unittest.SkipTest) as error:
                error.skip = isinstance(error, unittest.SkipTest)
                made = error
            Target._made[cls.name] = made
        if isinstance(made, Exception):
            if made.skip:
                raise unittest.SkipTest(f"no {cls.name} desktop here: {made}")
            raise RuntimeError(f"the {cls.name} desktop did not start: {made}")
        return made

    def prepare(self, test):
        """What the desktop needs before the server starts."""

    @staticmethod
    def gone(window):
        """Whether a window the test opened has closed: its program ends with it."""
        return window.process.poll() is not None

    def start_server(self, test, settings, port, env=None, args=()):
        server = self.server(settings, port, env, args)
        test.addCleanup(server.stop)
        server.wait_listening()
        return server

    def server(self, settings, port, env, args):
        """The native server on the desktop's display."""
        from native_harness import NativeServer
        return NativeServer(self.session, settings, port=port, env=env, args=args)


class Observed:
    """A window watched from outside, its events in the terms the behaviours use."""

    def __init__(self, window):
        self.window = window

    def settle(self, quiet=0.3):
        """The events once none has come for a while."""
        return self._normal(self.window.settle(quiet))


class WineTarget(Target):
    """The Windows program under Wine, watched by the probe program and Wine's notepad."""

    name = "wine"
    size = (1024, 768)
    wheel_in_steps = False
    cannot = {
        "side buttons": "the watch window sees the three main buttons and the wheel only",
        "keysyms": "notepad shows the text typed, not the keys",
        "keymap": "the Windows program changes no keymap",
        "title bar": "on the bare X server Wine's windows have no title bar",
        "unicode titles": "the watch windows take ANSI titles; test_windows_unicode.py opens "
                          "windows of its own",
    }

    def __init__(self):
        from harness import Probe, WineSession
        from input_support import WindowsProbe
        self.session = WineSession.get()
        self.probe = Probe(self.session)
        self.windows_probe = WindowsProbe(self.session)

    def server(self, settings, port, env, args):
        from harness import ServerProcess
        if env or args:
            raise ValueError("the Windows program under Wine takes no options here")
        return ServerProcess(self.session, settings, port=port)

    def pointer(self, test):
        return self.probe.cursor()

    def place_pointer(self, test, x, y):
        self.probe.set_cursor(x, y)

    def watch(self, test, title, x=500, y=300):
        return WineWatch(self, self.open_window(test, title, x, y))

    def open_window(self, test, title, x=200, y=150):
        from input_support import WatchWindow
        window = WatchWindow(self.session, self.probe.exe, title, x, y, 300, 200)
        test.addCleanup(window.stop)
        return window

    def focused_title(self):
        return self.windows_probe.foreground_title()

    def minimize(self, window):
        self.windows_probe.run("minimize", "title:" + window.title)

    def minimized(self, window):
        return self.windows_probe.state("title:" + window.title)[1]

    def icon_window(self, test):
        """The title of a window whose program has an icon: Wine's notepad."""
        return self.program(test, "notepad.exe", "class:Notepad").title()

    def program(self, test, exe, name):
        """A Wine program with the window of that name ("class:NAME", "title:TEXT")."""
        from input_support import Program
        program = Program(self.session, self.windows_probe, exe, name)
        test.addCleanup(program.stop)
        return program

    def crowd(self, test, count):
        return start_crowd(test, [self.session.wine, self.windows_probe.exe, "crowd",
                                  str(count), "120"], self.session.env)

    def typing_window(self, test):
        from input_support import Notepad
        notepad = Notepad(self.session, self.probe.exe)
        test.addCleanup(notepad.stop)
        test.assertTrue(notepad.activate(), "notepad is not in the foreground")
        return WineTyped(notepad)

    def frame(self, watch):
        _, out = self.session.run_windows(self.probe.exe, "rect", watch.window.title)
        left, top, right, bottom = (int(v) for v in out.split())
        return left, top, right - left, bottom - top


class WineWatch(Observed):
    """The probe's watched window: buttons on the top-level window, the wheel on its child,
    the deepest window under the pointer."""

    def __init__(self, target, window):
        super().__init__(window)
        self.frame = target.frame(self)
        self.point = (self.frame[0] + 100, self.frame[1] + 30)
        self.inner_point = (window.child_origin[0] + 20, window.child_origin[1] + 10)

    @staticmethod
    def _normal(events):
        found = []
        for name, part, delta, x, y in events:
            if name == "wheel":
                # A turn that went elsewhere than the deepest window is no turn seen.
                found.append(("wheel", delta) if part == "child" else ("wheel-outside", delta))
            else:
                found.append(tuple(name.split("-")))
        return found

    def events(self, count, timeout=10.0):
        return self._normal(self.window.wait_events(count, timeout))


class WineTyped(Observed):
    def text(self):
        return (self.window.text() or b"").decode("cp1252").replace("\r\n", "\n")

    def pressed(self):
        return None


class X11Target(Target):
    """The native server on Xvfb managed by openbox, watched by the probe X client."""

    name = "x11"
    size = (1024, 768)
    cannot = {"text editing": "the probe window logs the keys it gets; it has no caret"}

    def __init__(self):
        from native_harness import X11Session
        from probe_client import Probe
        self.session = X11Session.get()
        self.probe = Probe(self.session)

    def pointer(self, test):
        return self.probe.pointer()

    def place_pointer(self, test, x, y):
        # Without xdotool's --sync, which waits for ever when the pointer is there already.
        self.session.xdotool("mousemove", x, y)
        test.assertTrue(wait_until(lambda: self.probe.pointer() == (x, y), 5),
                        f"the pointer did not go to {x},{y}")

    def window(self, test, title, x=200, y=150, width=300, height=200, options=()):
        from probe_client import ProbeWindow
        window = ProbeWindow(self.session, title, x, y, width, height, options)
        test.addCleanup(window.stop)
        return window

    def watch(self, test, title, x=500, y=300):
        return X11Watch(self, self.window(test, title, x, y))

    open_window = window

    def focused_title(self):
        return self.probe.state(self.probe.active())["name"]

    def minimize(self, window):
        self.probe.iconify(window.id)

    def minimized(self, window):
        state = self.probe.state(window.id)
        return state["wmstate"] == "3" or state["hidden"] == "1"

    def icon_window(self, test):
        self.window(test, "Timed Icon", options=["--icon", "1"])
        return "Timed Icon"

    def crowd(self, test, count):
        from native_harness import probe_program
        return start_crowd(test, [probe_program(), "crowd", str(count)], self.session.env)

    def typing_window(self, test):
        window = self.window(test, "Typing Target")
        self.activate(test, window)
        return X11Typed(window)

    def activate(self, test, window):
        self.probe.activate(window.id)
        test.assertTrue(wait_until(lambda: self.probe.active() == window.id, 5),
                        f"{window.title} did not get the focus")

    def frame(self, watch):
        return self.probe.state(watch.window.id)["frame"]

    def keymap(self):
        return self.probe.keymap()


class X11Watch(Observed):
    def __init__(self, target, window):
        super().__init__(window)
        self.frame = target.frame(self)
        self.point = self.inner_point = (self.frame[0] + 100, self.frame[1] + 80)

    def _normal(self, events):
        found = []
        for kind, button, _, _, root_x, root_y in events:
            if (root_x, root_y) != self.point:
                found.append((kind, button, "at", root_x, root_y))
            elif button in (4, 5):
                if kind == "down":
                    found.append(("wheel", WHEEL_STEP if button == 4 else -WHEEL_STEP))
            else:
                found.append((kind, X_BUTTONS.get(button, button)))
        return found

    def events(self, count, timeout=5.0):
        wait_until(lambda: len(self._normal(self.window.input_events())) >= count, timeout,
                   interval=0.02)
        return self._normal(self.window.input_events())


class X11Typed(Observed):
    def text(self):
        return self.window.typed().replace("\r", "\n")

    def pressed(self):
        return self.window.pressed()

    def keys(self):
        """(down or up, keysym name) of every key event."""
        return [(e[0][3:], e[2]) for e in self.window.input_events()
                if e[0] in ("keydown", "keyup")]


class SwayTarget(Target):
    """The native server on a headless sway, through the wlroots route. One probe window
    fills the output; it reports the pointer and keys it receives."""

    name = "sway"
    size = (1280, 800)
    cannot = {
        "window drag": "Wayland lets no client move another's window",
        "keymap": "the server's virtual keyboard has a keymap of its own",
        "text editing": "the probe window logs the keys it gets; it has no caret",
        "minimize": "sway has no minimized windows",
    }

    def __init__(self):
        from sway_harness import SwaySession
        self.session = SwaySession.get()

    def prepare(self, test):
        test.route_window = self.window(test, "Route Target")

    def window(self, test, title, app_id="org.tavrix.Probe"):
        from sway_harness import ProbeWindow
        window = ProbeWindow(self.session, title, app_id)
        test.addCleanup(window.stop)
        test.assertTrue(wait_until(lambda: self.session.focused() == title, 5),
                        self.session.windows())
        return window

    def pointer(self, test):
        """Where the pointer is in the window filling the output, as it last heard."""
        window = test.route_window
        window.wait_line(lambda line: False, 0.05)
        places = [line.split()[1:] for line in window.seen
                  if line.startswith(("motion ", "enter "))]
        return tuple(int(v) for v in places[-1]) if places else None

    def place_pointer(self, test, x, y):
        # Wayland has no pointer to set from outside: the server's own absolute move does it.
        test.send(f"7777:{x}:{y}:0")
        test.assertTrue(wait_until(lambda: self.pointer(test) == (x, y), 5),
                        f"the pointer did not go to {x},{y}")

    def watch(self, test, title, x=500, y=300):
        return SwayWatch(test.route_window, (x + 100, y + 80))

    def open_window(self, test, title, x=0, y=0):
        return self.window(test, title)

    def focused_title(self):
        return self.session.focused()

    def icon_window(self, test):
        self.session.install_application("org.tavrix.Painted", 32, (0, 0, 255))
        self.window(test, "Painted", "org.tavrix.Painted")
        return "Painted"

    def crowd(self, test, count):
        from sway_harness import probe_program
        return start_crowd(test, [probe_program(), "crowd", str(count)], self.session.env)

    def typing_window(self, test):
        return SwayTyped(test.route_window)


class SwayWatch(Observed):
    def __init__(self, window, point):
        super().__init__(window)
        self.point = self.inner_point = point

    def _normal(self):
        found = []
        for line in self.window.seen:
            kind, *fields = line.split()
            if kind == "button":
                found.append(("down" if fields[1] == "1" else "up",
                              LINUX_BUTTONS.get(int(fields[0]), fields[0])))
            elif kind == "discrete" and fields[0] == "0":
                # One event of two steps is two steps.
                steps = int(fields[1])
                found += [("wheel", -WHEEL_STEP if steps > 0 else WHEEL_STEP)] * abs(steps)
        return found

    def events(self, count, timeout=5.0):
        wait_until(lambda: self.window.wait_line(lambda line: False, 0.05) or
                   len(self._normal()) >= count, timeout)
        return self._normal()

    def settle(self, quiet=0.3):
        self.window.settle("button", quiet)
        return self._normal()


class SwayTyped(Observed):
    def _keys(self):
        return [line.split()[1:] for line in self.window.seen if line.startswith("key ")]

    def text(self):
        self.window.settle("key")
        return "".join(bytes.fromhex(utf8).decode() for _, state, utf8 in self._keys()
                       if state == "1" and utf8 != "-").replace("\r", "\n")

    def pressed(self):
        self.window.settle("key")
        return [name for name, state, _ in self._keys() if state == "1"]

    def keys(self):
        self.window.settle("key")
        return [("down" if state == "1" else "up", name) for name, state, _ in self._keys()]


def start_crowd(test, command, env):
    """A program with count windows, "Crowd 1" and on, once it says they are open. The
    Wayland probe stays until its standard input closes."""
    crowd = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    test.addCleanup(crowd.stdout.close)
    test.addCleanup(crowd.stdin.close)
    test.addCleanup(stop_process, crowd)
    test.assertEqual(crowd.stdout.readline().strip(), b"ready")


TARGETS = {target.name: target for target in (WineTarget, X11Target, SwayTarget)}


class DesktopTestCase(unittest.TestCase):
    """One server without a password on the target's desktop, and one connected device."""

    target_type = None
    server_env = None

    @classmethod
    def setUpClass(cls):
        cls.target = cls.target_type.get()

    def setUp(self):
        self.target.prepare(self)
        self.serve(self.server_env)

    def serve(self, env=None):
        port = free_port()
        self.server = self.target.start_server(
            self, settings_text(port=port, password_enabled=0), port, env)
        self.device = Device(port)
        self.addCleanup(self.device.close)
        self.device.read_line()

    def can(self, behaviour):
        """Skips the test where the target's desktop can't have or show the behaviour."""
        reason = self.target.cannot.get(behaviour)
        if reason:
            self.skipTest(f"{behaviour} on {self.target.name}: {reason}")

    def send(self, *lines):
        """Each line in its own write, acknowledged before the next goes."""
        for line in lines:
            self.device.send(line.encode("ascii") + b"\n")
            self.device.expect_ack()


def suite_for(name, modules=("input_behaviours", "window_behaviours")):
    """A load_tests that runs every behaviour class of the modules on the named target."""
    def load_tests(loader, tests, pattern):
        target = TARGETS[name]
        suite = unittest.TestSuite()
        for module_name in modules:
            module = __import__(module_name)
            for behaviour in getattr(module, "BEHAVIOURS"):
                case = type(f"{behaviour.__name__}_{name}", (behaviour, DesktopTestCase),
                            {"target_type": target, "__module__": module_name})
                suite.addTests(loader.loadTestsFromTestCase(case))
        return suite
    return load_tests
