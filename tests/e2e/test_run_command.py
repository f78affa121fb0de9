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
        """What the script's announcement for the server process pid says, once it ends."""
        shell = subprocess.Popen(
            ["bash", "-c", f'source "$1" && announce_listening {port} {pid} "here"', "run",
             SCRIPT], env={**os.environ, "LISTEN_WAIT_TENTHS": str(tenths)},
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(stop_process, shell)
        return shell

    def test_the_line_comes_once_the_port_listens_and_never_for_an_ended_server(self):
        port = free_port()
        server = subprocess.Popen(["sleep", "120"])  # stands for the program still starting
        self.addCleanup(stop_process, server)
        self.assertRegex(self.announce(port, server.pid, 5).communicate(timeout=30)[0],
                         f"^== Tavrix Server does not listen on TCP port {port} yet: ")
        shell = self.announce(port, server.pid)
        time.sleep(1.5)
        self.assertIsNone(shell.poll())  # it ends as soon as it has said it
        with socket.create_server(("127.0.0.1", port)):
            self.assertEqual(shell.communicate(timeout=30)[0],
                             f"== Tavrix Server listens on TCP port {port} here\n")
        stop_process(server)
        self.assertEqual(self.announce(port, server.pid).communicate(timeout=30)[0], "")


if __name__ == "__main__":
    unittest.main()
