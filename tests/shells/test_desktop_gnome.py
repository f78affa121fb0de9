"""The device behaviours every desktop shares (tests/desktop) on GNOME, and what only GNOME
has: the portal's dialog, which the user may refuse, and the server's shell extension, which
the user may not have enabled."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from targets import DesktopTestCase, suite_for  # noqa: E402
from harness import Device, free_port, settings_text  # noqa: E402
from gnome_target import EXTENSION_UUID, GnomeTarget  # noqa: E402


class GnomeStart(DesktopTestCase):
    """Each test starts its own server and answers the dialog its own way."""

    target_type = GnomeTarget

    def setUp(self):
        self.target.prepare(self)

    def start(self, answer):
        port = free_port()
        server = self.target.start_server(self, settings_text(port=port, password_enabled=0),
                                          port, answer=answer)
        self.device = Device(port)
        self.addCleanup(self.device.close)
        self.device.read_line()
        return server

    def test_a_refused_dialog_leaves_the_pointer_alone_and_the_list_served(self):
        server = self.start("cancel")
        self.assertIsNotNone(server.wait_for_line(lambda line: "refused" in line, 10),
                             server.stderr_lines())
        before = self.target.pointer(self)
        self.send("2:40:30", "3:0", "4:0")
        time.sleep(0.5)
        self.assertEqual(self.target.pointer(self), before)
        self.assertEqual(self.route_window.settle("button"), [])
        self.device.send(b"656\n")
        self.device.expect_ack()
        self.assertIn(b"124:", self.device.read_line(timeout=5))

    def test_start_up_says_how_to_enable_the_extension_it_lacks(self):
        session = self.target.session
        self.assertTrue(session.set_extension(False))
        self.addCleanup(session.set_extension, True)
        server = self.start("cancel")
        advice = server.wait_for_line(lambda line: "gnome-extensions enable " + EXTENSION_UUID
                                      in line, 10)
        self.assertIsNotNone(advice, server.stderr_lines())
        self.assertNotIn("next login", advice)  # the shell knows it: it takes effect at once


_shared = suite_for("gnome")


def load_tests(loader, tests, pattern):
    suite = _shared(loader, tests, pattern)
    suite.addTests(loader.loadTestsFromTestCase(GnomeStart))
    return suite
