"""GNOME on Wayland as a desktop of the shared suite: a headless gnome-shell with a session
bus of its own, the server's window list extension from the tree and a test-only extension
that lets the tests ask the shell through Eval (the pointer, the focus). The server goes the
desktop portal's way; its "Remote desktop" dialog is answered through AT-SPI at every start.
Every process started here is stopped by its own process id."""

import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "desktop"))

import targets  # noqa: E402
from input_behaviours import InputBehaviour  # noqa: E402
from sway_harness import ProbeWindow, install_application  # noqa: E402
from targets import SwayTarget, SwayTyped, wait_until  # noqa: E402
from native_harness import stop_process  # noqa: E402

EXTENSION_UUID = "window-list@tavrix-server"
EXTENSION_SOURCE = os.path.join(ROOT, "packaging", "linux", "gnome-shell-extension")
TEST_EXTENSION = os.path.join(HERE, "gnome-test-extension")
TEST_EXTENSION_UUID = "test-eval@tavrix-server"
WINDOW_LIST = ("org.gnome.Shell", "/org/tavrix/Server/WindowList",
               "org.tavrix.Server.WindowList")
START_TIMEOUT = 30


def shell_version():
    """gnome-shell's major version; None where it isn't installed."""
    if not shutil.which("gnome-shell"):
        return None
    out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True,
                         timeout=10, check=False).stdout
    found = re.search(r"(\d+)", out)
    return int(found.group(1)) if found else None


def install_extension(folder, version, uuid=EXTENSION_UUID, source=EXTENSION_SOURCE,
                      shared=("window-list.js",)):
    """An extension as the package makes the server's, for this GNOME Shell: the metadata
    from its template, extension.js from the shared code and the shell's variant."""
    variant = "legacy" if version < 45 else "esm"
    versions = ", ".join(f'"{v}"' for v in ((42, 43, 44) if version < 45 else
                                            range(45, 50)))
    os.makedirs(folder)
    with open(os.path.join(source, "metadata.json.in")) as f:
        metadata = f.read().replace("@TAVRIX_EXTENSION_UUID@", uuid)
    with open(os.path.join(folder, "metadata.json"), "w") as f:
        f.write(metadata.replace("@TAVRIX_SHELL_VERSIONS@", versions))
    parts = [os.path.join(source, name) for name in shared]
    parts.append(os.path.join(source, variant, "extension.js"))
    with open(os.path.join(folder, "extension.js"), "w") as out:
        for part in parts:
            with open(part) as f:
                out.write(f.read() + "\n")


class GnomeSession:
    """One session bus and one headless gnome-shell for the whole run."""

    _instance = None

    @classmethod
    def get(cls):
        if cls._instance is None:
            cls._instance = GnomeSession()
            atexit.register(cls._instance.close)
        return cls._instance

    def __init__(self):
        version = shell_version()
        if version is None:
            raise unittest.SkipTest("gnome-shell is not installed")
        for program in ("dbus-daemon", "gsettings"):
            if not shutil.which(program):
                raise unittest.SkipTest(f"{program} is not installed")
        try:
            from gi.repository import Gio  # noqa: F401
        except ImportError as error:
            raise unittest.SkipTest(f"no python3-gi: {error}")
        self.version = version
        self.processes = []
        self.root = tempfile.mkdtemp(prefix="tavrix-gnome-")
        try:
            self._start(version)
        except BaseException:
            self.close()
            raise

    def _start(self, version):
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        data = os.path.join(self.root, "data")
        self.env = {name: value for name, value in os.environ.items()
                    if name not in ("DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                                    "WAYLAND_DISPLAY")}
        # The portals reach the shell through what the bus starts them with.
        self.env.update({
            "HOME": self.root, "XDG_RUNTIME_DIR": runtime, "XDG_DATA_HOME": data,
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"), "WAYLAND_DISPLAY": "wayland-0",
            "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland",
            "GSETTINGS_BACKEND": "dconf", "NO_AT_BRIDGE": "0"})
        extensions = os.path.join(data, "gnome-shell", "extensions")
        install_extension(os.path.join(extensions, EXTENSION_UUID), version)
        test_uuid = TEST_EXTENSION_UUID
        install_extension(os.path.join(extensions, test_uuid), version, test_uuid,
                          TEST_EXTENSION, shared=())

        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--print-address=1"], env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.run("gsettings", "set", "org.gnome.shell", "enabled-extensions",
                 str([EXTENSION_UUID, test_uuid]))
        self.run("gsettings", "set", "org.gnome.shell", "disable-user-extensions", "false")
        # The pointer at the top left corner would open the overview.
        self.run("gsettings", "set", "org.gnome.desktop.interface", "enable-hot-corners",
                 "false")
        self.run("dbus-update-activation-environment", *(
            f"{name}={self.env[name]}" for name in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                                                    "XDG_SESSION_TYPE")))

        from gi.repository import Gio
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

        # A GNOME session has XWayland, which mutter starts only where the X socket folder is
        # as the system makes it: root's and open to all (systemd-tmpfiles, not a user).
        try:
            folder = os.stat("/tmp/.X11-unix")
            self.xwayland = folder.st_uid == 0 and folder.st_mode & 0o1777 == 0o1777
        except OSError:
            self.xwayland = False
        self.log_path = os.path.join(self.root, "gnome-shell.log")
        started = time.monotonic()
        with open(self.log_path, "wb") as log:
            self.shell = subprocess.Popen(
                ["gnome-shell", "--headless", "--wayland", "--wayland-display", "wayland-0",
                 "--virtual-monitor", "1280x800", *([] if self.xwayland else ["--no-x11"])],
                env=self.env, cwd=self.root, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.processes.append(self.shell)

        def ready():
            if self.shell.poll() is not None:
                raise RuntimeError(f"gnome-shell ended with {self.shell.returncode}: "
                                   f"{self.log_tail()}")
            try:
                return self.eval("!tavrixTest.Main.layoutManager._startingUp")
            except RuntimeError:
                return False
        if not wait_until(ready, START_TIMEOUT, interval=0.1):
            raise RuntimeError(f"gnome-shell did not start: {self.log_tail()}")
        self.started_seconds = time.monotonic() - started
        if self.xwayland:
            for name in ("DISPLAY", "XAUTHORITY"):
                self.env[name] = self.eval(f'tavrixTest.GLib.getenv("{name}")')
        # It starts in the overview, where no window gets the pointer.
        if not self.leave_overview():
            raise RuntimeError("gnome-shell stays in the overview")

    def leave_overview(self):
        self.eval("tavrixTest.Main.overview.hide()")
        return wait_until(lambda: not self.eval("tavrixTest.Main.overview.visible"), 10)

    def run(self, *command):
        subprocess.run(command, env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def call(self, destination, path, interface, method, args=None, timeout_ms=5000):
        """The unpacked answer of a method call on the session bus."""
        reply = self.bus.call_sync(destination, path, interface, method, args, None, 0,
                                   timeout_ms, None)
        return reply.unpack()

    def eval(self, code):
        """What the JavaScript gives in the shell, through JSON; RuntimeError when it fails."""
        from gi.repository import GLib
        try:
            ok, result = self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                   "Eval", GLib.Variant("(s)", (code,)))
        except GLib.Error as error:
            raise RuntimeError(str(error)) from error
        if not ok:
            raise RuntimeError(f"Eval of {code!r} failed: {result}")
        return json.loads(result) if result else None

    def windows(self):
        """[title, focused, minimized] of the normal windows, from the shell itself."""
        return self.eval("global.display.get_tab_list(0, null).map(w => "
                         "[w.title, w.has_focus(), w.minimized])")

    def on_window(self, title, code):
        """Runs code with w the window of that title; whether there was one."""
        return self.eval(f"(() => {{ const w = global.display.get_tab_list(0, null).find("
                         f"w => w.title === {json.dumps(title)}); if (!w) return false; "
                         f"{code}; return true; }})()")

    def focused(self):
        return self.eval("global.display.focus_window ? global.display.focus_window.title "
                         ": null")

    def set_extension(self, enabled):
        """Switches the server's extension on or off, and waits until it is so."""
        from gi.repository import GLib
        self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                  "EnableExtension" if enabled else "DisableExtension",
                  GLib.Variant("(s)", (EXTENSION_UUID,)))

        def answers():
            try:
                self.call(*WINDOW_LIST, "List")
                return True
            except GLib.Error:
                return False
        return wait_until(lambda: answers() == enabled, 5)

    def log_tail(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-800:].decode("utf-8", "replace")
        except OSError:
            return ""

    _log_tail = log_tail  # as ProbeWindow asks a session

    def install_application(self, app_id, size, rgb):
        install_application(self.env["XDG_DATA_HOME"], app_id, size, rgb)

    def answer_dialog(self, answer):
        """Answers the portal's dialog once it shows; whether it did."""
        result = subprocess.run([sys.executable, os.path.join(HERE, "gnome_dialog.py"), answer],
                                env=self.env, timeout=40, check=False,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return result.returncode == 0

    def close(self):
        for process in reversed(self.processes):
            stop_process(process)
        shutil.rmtree(self.root, ignore_errors=True)


class GnomeTarget(SwayTarget):
    """The native server on a headless GNOME Shell through the desktop portal, with the
    window list from the server's extension. As on sway, one probe window fills the screen
    and reports the buttons, wheel turns and keys it receives; the shell tells where the
    pointer is."""

    name = "gnome"
    size = (1280, 800)
    cannot = {
        "window drag": "Wayland lets no client move another's window",
        "keymap": "the portal types through GNOME's own layout; the server changes no keymap",
        "text editing": "the probe window logs the keys it gets; it has no caret",
        "keysyms": "the portal presses named keys by their Linux key codes, and GNOME's layout "
                   "names F13 to F16 XF86Tools and XF86Launch5 to 7",
        "non-layout characters": "GNOME drops a keysym its layout lacks; the server then "
                                 "types Unicode entry (Ctrl+Shift+U), which GTK's text "
                                 "fields take and the probe window doesn't",
    }

    def __init__(self):
        self.session = GnomeSession.get()

    def prepare(self, test):
        if self.session.version >= 45 and isinstance(test, InputBehaviour):
            test.skipTest("input on gnome: headless GNOME Shell 48 moves its own pointer for "
                          "the portal (the shell has it where the device put it), but no "
                          "window hears any of it, so the behaviours can't be observed")
        test.assertTrue(self.session.leave_overview())
        window = self.window(test, "Route Target")
        self.session.on_window("Route Target", "w.make_fullscreen()")
        test.assertTrue(wait_until(lambda: self.session.on_window(
            "Route Target", "if (!w.is_fullscreen() || w.get_frame_rect().x !== 0) "
            "return false"), 5), "the probe window did not fill the screen")
        test.route_window = window

    def start_server(self, test, settings, port, env=None, args=(), answer="share"):
        server = self.server(settings, port, env, args)
        test.addCleanup(server.stop)
        server.wait_listening()
        test.assertTrue(self.session.answer_dialog(answer),
                        f"no remote desktop dialog: {server.stderr_lines()}")
        if answer == "share":
            test.assertIsNotNone(server.wait_for_line(
                lambda line: "allowed remote input" in line, 15), server.stderr_lines())
            route = getattr(test, "route_window", None)
            if route is not None:
                # The dialog had the focus; the window under it takes it back.
                self.session.on_window(route.title, "w.activate(global.get_current_time())")
                test.assertTrue(wait_until(lambda: self.session.focused() == route.title, 5),
                                self.session.windows())
                # The portal's pointer starts where the server reckons it: at the origin.
                self.session.eval("(tavrixTest.Clutter.get_default_backend ? "
                                  "tavrixTest.Clutter.get_default_backend() : "
                                  "global.stage.context.get_backend())"
                                  ".get_default_seat().warp_pointer(0, 0)")
        return server

    def window(self, test, title, app_id="org.tavrix.Probe"):
        window = ProbeWindow(self.session, title, app_id)
        window.title = title
        test.addCleanup(window.stop)
        # Mutter may leave the focus where it is for a window that brought no activation
        # token (while 200 others open, say): the user's click gives it then.
        test.assertTrue(wait_until(lambda: self.session.on_window(title, ""), 5))
        if not wait_until(lambda: self.session.focused() == title, 1):
            self.session.on_window(title, "w.activate(global.get_current_time())")
        test.assertTrue(wait_until(lambda: self.session.focused() == title, 5),
                        self.session.windows())
        return window

    def pointer(self, test):
        x, y, _ = self.session.eval("global.get_pointer()")
        return x, y

    def place_pointer(self, test, x, y):
        super().place_pointer(test, x, y)
        # Buttons go to the surface the pointer was last heard over: the window filling the
        # screen must have heard that it is there before a test presses one.
        test.assertTrue(wait_until(lambda: SwayTarget.pointer(self, test) == (x, y), 5),
                        f"the probe window did not hear the pointer at {x},{y}: it last "
                        f"heard {SwayTarget.pointer(self, test)}, the shell has it at "
                        f"{self.pointer(test)}")

    def minimize(self, window):
        self.session.on_window(window.title, "w.minimize()")

    def minimized(self, window):
        return any(title == window.title and minimized
                   for title, _, minimized in self.session.windows())

    def typing_window(self, test):
        # GNOME drops the keys of the first moments of the portal's keyboard, which the
        # server's first key makes: a first key that no test reads.
        window = test.route_window
        for _ in range(10):
            test.send("5:32")
            if window.wait_line(lambda line: line.startswith("key space 0"), 0.5):
                break
        window.settle("key")
        window.seen.clear()
        return SwayTyped(window)


targets.TARGETS[GnomeTarget.name] = GnomeTarget
