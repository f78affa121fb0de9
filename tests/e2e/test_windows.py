"""What the Windows program's window list does with real programs under Wine (Wine's
notepad.exe and winemine.exe): their icons, checked through the windows probe and an
independent BMP reader, starting another instance by path, and the poll. What every desktop
shares is in tests/desktop."""

import os
import subprocess
import sys
import unittest

from bmp_reader import read_bmp
from harness import Device, HERE, Probe, ServerProcess, WineSession, built_program, \
    free_port, settings_text, stop_process, wait_until

sys.path.insert(0, os.path.join(HERE, "..", "desktop"))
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


class WindowsProbe:
    def __init__(self, session):
        self.session = session
        self.exe = built_program("TavrixWindowsProbe.exe")

    def run(self, *args):
        code, out = self.session.run_windows(self.exe, *args)
        assert code == 0, f"windows probe {args} failed: {code}"
        return out.strip()

    def state(self, name):
        """(handle, iconic, foreground, title), or None when there is no such window."""
        fields = self.run("state", name).split()
        if fields[0] == "missing":
            return None
        title = bytes.fromhex(fields[3]).decode("cp1252") if len(fields) > 3 else ""
        return int(fields[0]), fields[1] == "iconic", fields[2] == "foreground", title

    def foreground_title(self):
        fields = self.run("foreground").split()
        return bytes.fromhex(fields[1]).decode("cp1252") if len(fields) > 1 else ""

    def count(self, window_class):
        return int(self.run("count", window_class))

    def icon(self, path):
        return tuple(int(v) for v in self.run("icon", path).split())


class Program:
    """A Wine program with a window, stopped by its own pid."""

    def __init__(self, session, probe, exe, name):
        self.probe = probe
        self.name = name
        self.process = subprocess.Popen([session.wine, exe], env=session.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: probe.state(name), 30, interval=0.2):
            self.stop()
            raise AssertionError(f"{exe} did not open")

    def title(self):
        return self.probe.state(self.name)[3]

    def stop(self):
        stop_process(self.process)


class WindowsTestCase(WindowBehaviour, unittest.TestCase):
    """A server without a password, one device, notepad and winemine open."""

    @classmethod
    def setUpClass(cls):
        cls.session = WineSession.get()
        cls.probe = WindowsProbe(cls.session)
        cls.input_probe = Probe(cls.session)

    def setUp(self):
        self.notepad = self.start("notepad.exe", NOTEPAD)
        self.winemine = self.start("winemine.exe", WINEMINE)
        port = free_port()
        self.server = ServerProcess(self.session, settings_text(port=port, password_enabled=0),
                                    port=port)
        self.addCleanup(self.server.stop)
        self.server.wait_listening()
        self.device = Device(self.server.port)
        self.addCleanup(self.device.close)
        self.device.read_line()

    def start(self, exe, name):
        program = Program(self.session, self.probe, exe, name)
        self.addCleanup(program.stop)
        return program

    def open_crowd(self, count):
        """count more windows, "Crowd 1" and on, each with a child window."""
        crowd = subprocess.Popen([self.session.wine, self.probe.exe, "crowd", str(count), "120"],
                                 env=self.session.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(crowd.stdout.close)
        self.addCleanup(stop_process, crowd)
        self.assertEqual(crowd.stdout.readline().strip(), b"ready")

    def icon(self, key, timeout=5.0):
        """(path, BMP bytes) of the answer to 438."""
        self.command("438:" + key)
        header = self.device.read_line(timeout=timeout).decode("ascii")
        code, answered_key, path, length = header[:-1].split(":")
        self.assertEqual((code, answered_key), ("439", key))
        return path, self.device.read_exact(int(length), timeout=timeout)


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
        self.open_crowd(1)
        # The poll runs every 15 s, and waits 10 s after any list.
        _, keys = self.read_list(timeout=27)
        self.assertIn(key_of("Crowd 1"), keys)
        self.device.expect_silence(16)




if __name__ == "__main__":
    unittest.main()
