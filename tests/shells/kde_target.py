"""KDE Plasma's KWin on a virtual output as a target of the shared device behaviours. One
session for the whole run: a session bus of its own (xdg-desktop-portal and its KDE back end
start on it on demand, as in a Plasma session), kwin_wayland, and the server through the
desktop portal. A test-only KWin script reports the pointer and the windows on KWin's own log;
short scripts place and minimize windows. The buttons, wheel and keys are those the probe
windows log. Every wait is bounded; every process started here, and every client of the
session's bus, is stopped by its own process id."""

import atexit
import glob
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "desktop"))

import targets  # noqa: E402
from input_behaviours import InputBehaviour  # noqa: E402
from sway_harness import ProbeWindow, install_application, probe_program  # noqa: E402
from targets import LINUX_BUTTONS, WHEEL_STEP, SwayTyped, SwayWatch, Target, start_crowd, wait_until  # noqa: E402
from native_harness import stop_process  # noqa: E402

START_TIMEOUT = 20
# Plasma's hot corner (the overview, at the top left) and the pixel by which KWin pushes the
# pointer back from an edge that has an action would take the pointer the tests put there.
KWINRC = """[Windows]
ElectricBorderPushbackPixels=0
[ElectricBorders]
TopLeft=None
[Effect-overview]
BorderActivate=9
[Effect-windowview]
BorderActivateAll=9
"""
WIDTH, HEIGHT = 1280, 800
# The server's words for how its request for remote input ended.
PORTAL_OUTCOMES = ("the desktop allowed", "the desktop refused", "the desktop portal",
                   "no desktop portal", "no session bus")
# The distance a window is scrolled for one wheel click that the portal passes on.
AXIS_UNIT = 1.0

# Reports on KWin's log, each only when it changed: where the pointer is, and the normal
# windows with the active one. KWin 5.27 and 6 name their lists and the active window
# differently.
TITLE_OF = r"""
function titleOf(w) {
    if (w.captionNormal !== undefined) return String(w.captionNormal);
    return String(w.caption).replace(/ \u200E?<[0-9]+>\u200E?$/, "");
}
"""
OBSERVER = TITLE_OF + r"""
var modern = workspace.windowList !== undefined;
var lastCursor = "", lastWindows = "";
function look() {
    var c = workspace.cursorPos, cursor = c.x + " " + c.y;
    if (cursor !== lastCursor) { lastCursor = cursor; print("tavrix-cursor " + cursor); }
    var all = modern ? workspace.windowList() : workspace.clientList();
    var now = modern ? workspace.activeWindow : workspace.activeClient, found = [];
    for (var i = 0; i < all.length; ++i) {
        var w = all[i];
        if (!w.normalWindow) continue;
        var g = w.frameGeometry;
        found.push([titleOf(w), !!w.minimized, w === now || (now && now.internalId &&
                    String(now.internalId) === String(w.internalId)), g.x, g.y, g.width,
                    g.height]);
    }
    var text = JSON.stringify(found);
    if (text !== lastWindows) { lastWindows = text; print("tavrix-windows " + text); }
}
var timer = new QTimer();
timer.interval = 10;
timer.timeout.connect(look);
timer.start();
look();
"""

# Acts on the normal windows of a title (TITLE, a JavaScript string) as ACTION says.
ACTION = TITLE_OF + r"""
var modern = workspace.windowList !== undefined;
var all = modern ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < all.length; ++i) {
    var w = all[i];
    if (!w.normalWindow || titleOf(w) !== TITLE) continue;
    ACTION;
}
"""


class KdeSession:
    """One KWin with its own session bus for the whole run."""

    _instance = None
    _failure = None

    @classmethod
    def get(cls):
        if cls._instance is None and cls._failure is None:
            try:
                cls._instance = KdeSession()
                atexit.register(cls._instance.close)
            except unittest.SkipTest as error:
                cls._failure = error
            except (OSError, RuntimeError, subprocess.SubprocessError) as error:
                cls._failure = RuntimeError(str(error))
        if cls._failure:
            raise cls._failure
        return cls._instance

    def __init__(self):
        missing = [p for p in ("kwin_wayland", "dbus-daemon", "gdbus", "xdg-desktop-portal")
                   if not shutil.which(p) and not os.path.exists(f"/usr/libexec/{p}")]
        if missing:
            raise unittest.SkipTest(f"KDE's KWin is not installed here (no {', '.join(missing)})")
        if not os.path.exists("/usr/share/xdg-desktop-portal/portals/kde.portal"):
            raise unittest.SkipTest("xdg-desktop-portal-kde is not installed")
        # Without Qt's Wayland platform the portal's KDE back end can't start, and the portal
        # falls back to back ends that give no remote input on KWin.
        if not glob.glob("/usr/lib/*/qt*/plugins/platforms/libqwayland-generic.so"):
            raise unittest.SkipTest("Qt's Wayland platform (qtwayland5) is not installed, "
                                    "without which xdg-desktop-portal-kde can't start")
        if os.getuid() == 0:
            raise unittest.SkipTest("KWin's session runs as an unprivileged user only")
        self.processes = []
        self.root = tempfile.mkdtemp(prefix="tavrix-kde-")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.display = f"tavrix-kde-{os.getpid()}"
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
            "HOME": self.root, "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            # What makes xdg-desktop-portal choose its KDE back end.
            "XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_DESKTOP": "KDE",
            "XDG_SESSION_TYPE": "wayland", "KDE_FULL_SESSION": "true",
            "WAYLAND_DISPLAY": self.display, "QT_QPA_PLATFORM": "wayland",
        }
        for name in ("TAVRIX_NATIVE_SERVER", "TAVRIX_WAYLAND_PROBE", "TAVRIX_X11_PROBE"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        # Plasma 6's portal gives remote input only where KWin offers its screencast protocol
        # (zkde_screencast), which KWin 6 on a machine without a GPU's render node doesn't.
        self.no_remote_input = None
        version = subprocess.run(["kwin_wayland", "--version"], capture_output=True,
                                 timeout=10, check=False).stdout.decode().split()
        if version[-1:] and not version[-1].startswith("5.") and \
                not glob.glob("/dev/dri/renderD*"):
            self.no_remote_input = (f"KWin {version[-1]} without a GPU offers no screencast "
                                    "protocol, without which Plasma's portal refuses remote "
                                    "input")
        self._cursor = None
        self._windows = []
        self._log_offset = 0
        self._partial = b""
        self._scripts = 0
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        self.processes.append(bus)
        if not select.select([bus.stdout], [], [], START_TIMEOUT)[0]:
            raise RuntimeError("the session bus gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kwinrc"), "w") as f:
            f.write(KWINRC)
        self.log_path = os.path.join(self.root, "kwin.log")
        kwin_env = dict(self.env, QT_LOGGING_RULES="js.debug=true")
        with open(self.log_path, "wb") as log:
            self.kwin = subprocess.Popen(
                ["kwin_wayland", "--virtual", "--width", str(WIDTH), "--height", str(HEIGHT),
                 "--socket", self.display, "--no-lockscreen"], env=kwin_env, cwd=self.root,
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.processes.append(self.kwin)
        socket = os.path.join(self.runtime, self.display)

        def up():
            if self.kwin.poll() is not None:
                raise RuntimeError(f"kwin_wayland ended with {self.kwin.returncode}: "
                                   f"{self.log_tail()}")
            return os.path.exists(socket) and self.gdbus(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", "org.kde.KWin") == "(true,)"
        if not wait_until(up, START_TIMEOUT, interval=0.1):
            raise RuntimeError(f"KWin did not come on the bus: {self.log_tail()}")
        # KWin's scripting answers a little after KWin took its name.
        if not wait_until(lambda: self.gdbus("org.kde.KWin", "/Scripting",
                                             "org.kde.kwin.Scripting", "isScriptLoaded",
                                             "none") is not None, START_TIMEOUT, interval=0.1):
            raise RuntimeError(f"KWin's scripting does not answer: {self.log_tail()}")
        self.observer = self.run_script(OBSERVER, keep=True)
        if not wait_until(lambda: self.cursor() is not None, 10):
            raise RuntimeError(f"KWin's test script does not report: {self.log_tail()}")

    def log_tail(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-800:].decode("utf-8", "replace")
        except OSError:
            return ""

    _log_tail = log_tail

    def gdbus(self, dest, path, interface, method, *args, timeout=10):
        """gdbus's answer to a call on the session's bus; None when the call failed."""
        result = subprocess.run(
            ["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
             "--method", f"{interface}.{method}", *map(str, args)],
            env=self.env, capture_output=True, timeout=timeout, check=False)
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def run_script(self, text, keep=False):
        """Runs a KWin script; unloads it once run unless kept. Its plugin name."""
        self._scripts += 1
        name = f"tavrix-test-{os.getpid()}-{self._scripts}"
        path = os.path.join(self.root, name + ".js")
        with open(path, "w") as f:
            f.write(text)
        answer = self.gdbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                            "loadScript", path, name)
        if not answer or not answer.strip("(,)").lstrip("-").isdigit() or \
                int(answer.strip("(,)")) < 0:
            raise RuntimeError(f"KWin refused a script: {answer}")
        number = int(answer.strip("(,)"))
        # KWin 6 keeps its scripts under /Scripting, 5.27 at the root; run answers once the
        # script has run.
        if self.gdbus("org.kde.KWin", f"/Scripting/Script{number}", "org.kde.kwin.Script",
                      "run") is None and \
                self.gdbus("org.kde.KWin", f"/{number}", "org.kde.kwin.Script", "run") is None:
            raise RuntimeError("KWin did not run a script")
        os.unlink(path)
        if not keep:
            self.unload(name)
        return name

    def unload(self, name):
        self.gdbus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", name)

    def act(self, title, action):
        self.run_script(ACTION.replace("TITLE", json.dumps(title)).replace("ACTION", action))

    def _read_log(self):
        with open(self.log_path, "rb") as f:
            f.seek(self._log_offset)
            data = f.read()
        self._log_offset += len(data)
        lines = (self._partial + data).split(b"\n")
        self._partial = lines.pop()
        for raw in lines:
            line = raw.decode("utf-8", "replace")
            for mark in ("tavrix-cursor ", "tavrix-windows "):
                at = line.find(mark)
                if at < 0:
                    continue
                value = line[at + len(mark):]
                if mark == "tavrix-cursor ":
                    self._cursor = tuple(int(v) for v in value.split())
                else:
                    self._windows = json.loads(value)

    def cursor(self):
        """Where KWin last said the pointer is."""
        self._read_log()
        return self._cursor

    def windows(self):
        """[title, minimized, active, x, y, width, height] of the normal windows."""
        self._read_log()
        return self._windows

    def window(self, title):
        return next((w for w in self.windows() if w[0] == title), None)

    def focused(self):
        return next((w[0] for w in self.windows() if w[2]), None)

    def _bus_clients(self):
        """The process ids of the bus's clients but KWin: the portals and whatever else
        the bus started on demand."""
        names = self.gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListNames", timeout=5) or ""
        pids = set()
        for name in names.replace("'", " ").replace(",", " ").split():
            if not name.startswith(":"):
                continue
            answer = self.gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "GetConnectionUnixProcessID", name,
                                timeout=5) or ""
            digits = answer.replace("uint32", "").strip("(), ")
            if digits.isdigit():
                pids.add(int(digits))
        return pids - {p.pid for p in self.processes} - {os.getpid()}

    def close(self):
        if self.processes and self.processes[0].poll() is None and \
                "DBUS_SESSION_BUS_ADDRESS" in self.env:
            for pid in self._bus_clients():
                try:
                    os.kill(pid, 15)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []
        shutil.rmtree(self.root, ignore_errors=True)


class KdeTarget(Target):
    """The native server on KWin through the desktop portal; its window list through the
    script the server loads into KWin."""

    name = "kde"
    size = (WIDTH, HEIGHT)
    cannot = {
        "window drag": "Wayland lets no client move another's window",
        "keymap": "the portal's keyboard types with KWin's keymap, which the server can't change",
        "text editing": "the probe window logs the keys it gets; it has no caret",
        "keysyms": "the portal takes key codes, which KWin's keymap names as it will: F13 to "
                   "F16 reach a window as XF86Tools and XF86Launch5 to 7",
        "non-layout characters": "a character that no key of KWin's layout types goes as "
                                 "Ctrl+Shift+U and its code, which only GTK's input methods "
                                 "understand, not the probe or Qt's programs",
    }

    def __init__(self):
        self.session = KdeSession.get()

    def start_server(self, test, settings, port, env=None, args=()):
        server = super().start_server(test, settings, port, env, args)
        # The portal's session starts after the server listens, and input before it is lost.
        said = server.wait_for_line(lambda line: line.startswith(PORTAL_OUTCOMES)) or ""
        granted = said.startswith("the desktop allowed remote input")
        if not granted and self.session.no_remote_input and isinstance(test, InputBehaviour):
            test.skipTest(f"input on kde: {self.session.no_remote_input}")
        return server

    def window(self, test, title, app_id="org.tavrix.Probe", place=None):
        """A probe window that KWin placed at (x, y, width, height) when place is given and
        that has the focus."""
        window = ProbeWindow(self.session, title, app_id)
        window.title = title
        test.addCleanup(window.stop)
        test.assertTrue(wait_until(lambda: self.session.window(title), 5),
                        self.session.windows())
        if place:
            x, y, width, height = place
            self.session.act(title, f"w.frameGeometry = {{x: {x}, y: {y}, width: {width}, "
                                    f"height: {height}}}")
            test.assertTrue(wait_until(lambda: tuple(self.session.window(title)[3:]) == place,
                                       5), self.session.window(title))
        test.assertTrue(wait_until(lambda: self.session.focused() == title, 5),
                        self.session.windows())
        self._server_caught_up(test)
        return window

    def _server_caught_up(self, test):
        """Waits until the server lists as many windows as KWin shows: the server hears of
        KWin's windows over the bus, the tests over KWin's log, and on a busy machine either
        may be first."""
        device = getattr(test, "device", None)
        if device is None:
            return
        shown = len(self.session.windows())

        def listed():
            device.send(b"656\n")
            device.expect_ack()
            line = device.read_line(timeout=5)
            return line.startswith(b"124:") and line.rstrip(b"\n").count(b":") - 1 >= shown
        test.assertTrue(wait_until(listed, 5), f"the server does not list {shown} windows")

    def pointer(self, test):
        return self.session.cursor()

    def place_pointer(self, test, x, y):
        # Wayland has no pointer to set from outside, and the portal doesn't tell the server
        # where it is: a move far beyond the top left corner takes KWin's pointer and the
        # server's idea of it to 0,0, from where the server's own absolute move goes.
        test.send("2:-100000:-100000")
        test.assertTrue(wait_until(lambda: self.pointer(test) == (0, 0), 5),
                        f"the pointer did not go to the corner: {self.pointer(test)}")
        test.send(f"7777:{x}:{y}:0")
        test.assertTrue(wait_until(lambda: self.pointer(test) == (x, y), 5),
                        f"the pointer did not go to {x},{y}: {self.pointer(test)}")

    def watch(self, test, title, x=500, y=300):
        window = self.window(test, title, place=(x, y, 300, 200))
        return KdeWatch(window, (x + 100, y + 80))

    def open_window(self, test, title, x=0, y=0):
        return self.window(test, title)

    def focused_title(self):
        return self.session.focused()

    def minimize(self, window):
        self.session.act(window.title, "w.minimized = true")

    def minimized(self, window):
        found = self.session.window(window.title)
        return bool(found and found[1])

    def icon_window(self, test):
        install_application(self.session.env["XDG_DATA_HOME"], "org.tavrix.Painted", 32,
                            (0, 0, 255))
        self.window(test, "Painted", "org.tavrix.Painted")
        return "Painted"

    def crowd(self, test, count):
        return start_crowd(test, [probe_program(), "crowd", str(count)], self.session.env)

    def typing_window(self, test):
        return SwayTyped(self.window(test, "Typing Target"))


class KdeWatch(SwayWatch):
    """The buttons as on sway; the wheel as KWin passes on the portal's clicks: as scrolled
    distance, one unit a click, without the clicks themselves."""

    def _normal(self):
        found = []
        for line in self.window.seen:
            kind, *fields = line.split()
            if kind == "axis" and fields[0] == "0":
                steps = round(float(fields[1]) / AXIS_UNIT)
                found += [("wheel", -WHEEL_STEP if steps > 0 else WHEEL_STEP)] * abs(steps)
            elif kind == "button":
                found.append(("down" if fields[1] == "1" else "up",
                              LINUX_BUTTONS.get(int(fields[0]), fields[0])))
        return found


targets.TARGETS[KdeTarget.name] = KdeTarget
