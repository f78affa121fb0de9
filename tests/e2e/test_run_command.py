"""The run command says that the server listens only once its port takes connections."""

import os
import socket
import subprocess
import time
import unittest

from harness import free_port, stop_process

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "tavrix.sh")


class ListeningLine(unittest.TestCase):
    def announce(self, port, pid, tenths=600):
        """The script's announcement for the server process pid, running."""
        shell = subprocess.Popen(
            ["bash", "-c", f'source "$1" && announce_listening {port} {pid} "of this machine"',
             "announce", SCRIPT], env={**os.environ, "LISTEN_WAIT_TENTHS": str(tenths)},
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(stop_process, shell)
        return shell

    def test_the_line_comes_once_the_port_listens_and_not_before(self):
        port = free_port()
        server = subprocess.Popen(["sleep", "120"])  # stands for the program still starting
        self.addCleanup(stop_process, server)
        shell = self.announce(port, server.pid)
        time.sleep(1.5)
        self.assertIsNone(shell.poll())  # it returns as soon as it has said it
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", port))
            listener.listen()
            out, _ = shell.communicate(timeout=30)
            socket.create_connection(("127.0.0.1", port), timeout=5).close()
        self.assertEqual(out, f"== Tavrix Server listens on TCP port {port} of this machine\n")

    def test_a_port_that_never_listens_is_not_said_to_and_an_ended_server_gets_no_word(self):
        port = free_port()
        server = subprocess.Popen(["sleep", "120"])
        self.addCleanup(stop_process, server)
        out, _ = self.announce(port, server.pid, tenths=5).communicate(timeout=30)
        self.assertRegex(out, f"^== Tavrix Server does not listen on TCP port {port} yet: ")
        stop_process(server)
        self.assertEqual(self.announce(port, server.pid).communicate(timeout=30)[0], "")


if __name__ == "__main__":
    unittest.main()
