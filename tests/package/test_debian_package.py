"""The Debian package of the native server: its contents and lintian's verdict, then a clean
root of the release it was built on, where it installs with its dependencies, serves a device,
has a unit systemd accepts, and leaves nothing behind when purged. TAVRIX_DEB names the
package."""

import io
import os
import shutil
import socket
import subprocess
import tarfile
import tempfile
import time
import unittest

DEB = os.environ.get("TAVRIX_DEB", "")
# The machine's own package sources, for a root of its own release.
SOURCES = next((path for path in ("/etc/apt/sources.list.d/debian.sources",
                                  "/etc/apt/sources.list") if os.path.isfile(path)),
               "http://deb.debian.org/debian")
UNIT = "/usr/lib/systemd/user/tavrix-server.service"
EXTENSION = "./usr/share/gnome-shell/extensions/window-list@tavrix-server/"
PORT = 24589


def release():
    """This machine's (ID, VERSION_ID, VERSION_CODENAME) from os-release."""
    fields = {}
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            name, _, value = line.strip().partition("=")
            fields[name] = value.strip('"')
    return fields.get("ID"), fields.get("VERSION_ID"), fields.get("VERSION_CODENAME")


def run(command, timeout=600, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                          check=False, **kwargs)


@unittest.skipUnless(os.path.isfile(DEB), "TAVRIX_DEB names no package")
class Contents(unittest.TestCase):
    def test_lintian_finds_no_error(self):
        result = run(["lintian", "--allow-root", DEB])
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], result.stdout)
        print("\nlintian: " + (result.stdout.strip() or "no tags"))

    def test_files_fields_and_a_stripped_program(self):
        files = run(["dpkg-deb", "--contents", DEB]).stdout
        for path in ("./usr/bin/tavrix-server", "." + UNIT,
                     "./usr/share/man/man1/tavrix-server.1.gz",
                     "./usr/share/doc/tavrix-server/copyright",
                     "./usr/share/doc/tavrix-server/changelog.Debian.gz",
                     EXTENSION + "metadata.json", EXTENSION + "extension.js"):
            self.assertIn(path, files)
        # GNOME Shell takes only the variant of its own release's style.
        tree = subprocess.run(["dpkg-deb", "--fsys-tarfile", DEB], capture_output=True,
                              timeout=60, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(tree)) as tar:
            text = tar.extractfile(EXTENSION + "extension.js").read().decode()
        legacy = "function init()" in text
        self.assertNotEqual(legacy, "export default class" in text)
        distribution, version, _ = release()
        if distribution == "debian" and version.isdigit():
            self.assertEqual(legacy, int(version) < 13)  # GNOME 43 in Debian 12, 48 in 13
        # Nothing switches the unit on for every user.
        self.assertNotIn(".wants", files)
        fields = {name: run(["dpkg-deb", "--field", DEB, name]).stdout.strip()
                  for name in ("Depends", "Recommends")}
        self.assertIn("libx11-6", fields["Depends"])
        self.assertIn("libavahi-client3", fields["Depends"])
        self.assertEqual(fields["Recommends"], "avahi-daemon, zenity")
        # No dependency stricter than the functions used: the shlibs files of libX11-xcb and
        # (on Debian 13) libXtst would ask for the build machine's version.
        for name in ("libx11-xcb1", "libxtst6"):
            self.assertRegex(fields["Depends"], rf"(^|, ){name}(,|$)")
        # The version names the release the package was built for.
        os_id, version, _ = release()
        if os_id == "debian":
            self.assertTrue(run(["dpkg-deb", "--field", DEB, "Version"]).stdout.strip()
                            .endswith(f"~deb{version}"))
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        run(["dpkg-deb", "--extract", DEB, folder])
        sections = run(["readelf", "--sections", os.path.join(folder, "usr/bin/tavrix-server")])
        self.assertNotIn(".symtab", sections.stdout)


@unittest.skipUnless(os.path.isfile(DEB), "TAVRIX_DEB names no package")
class CleanDebianRoot(unittest.TestCase):
    """mmdebstrap's apt variant of this machine's release, from its own mirror."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("a clean root needs root (chroot and mounts)")
        cls.root = tempfile.mkdtemp(prefix="tavrix-debroot-")
        made = run(["mmdebstrap", "--variant=apt", "--quiet", release()[2] or "bookworm",
                    cls.root, SOURCES], timeout=900)
        if made.returncode != 0:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise unittest.SkipTest("the Debian mirror can't be reached, so no clean root: " +
                                    made.stderr.strip()[-300:])
        shutil.copy(DEB, os.path.join(cls.root, "tmp"))
        cls.package = "/tmp/" + os.path.basename(DEB)
        cls.proc = os.path.join(cls.root, "proc")
        subprocess.run(["mount", "-t", "proc", "proc", cls.proc], check=True, timeout=30)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["umount", "--lazy", cls.proc], check=False, timeout=30)
        shutil.rmtree(cls.root, ignore_errors=True)

    def inside(self, script, timeout=900):
        environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C",
                       "DEBIAN_FRONTEND": "noninteractive", "HOME": "/root"}
        return run(["chroot", self.root, "sh", "-ec", script], timeout=timeout,
                   env=environment)

    def test_installs_runs_passes_systemd_and_purges_without_a_trace(self):
        installed = self.inside("apt-get update -q && apt-get install -y -q "
                                f"--no-install-recommends {self.package}")
        self.assertEqual(installed.returncode, 0, installed.stdout[-2000:] + installed.stderr)
        pulled = self.inside("dpkg-query -W -f '${Package}\\n' libx11-6 libxtst6 "
                             "libavahi-client3 libglib2.0-0")
        self.assertEqual(pulled.returncode, 0, pulled.stderr)
        # With its recommendations too, everything resolves.
        simulated = self.inside(f"apt-get install -s {self.package}")
        self.assertEqual(simulated.returncode, 0, simulated.stderr)
        version = self.inside("tavrix-server --version")
        self.assertRegex(version.stdout, r"^tavrix-server \d+\.\d+\.\d+\n$", version.stderr)
        self.serves_a_device()
        owned = self.inside("dpkg -L tavrix-server").stdout.splitlines()
        self.assertIn(UNIT, owned)

        verified = self.inside("apt-get install -y -q --no-install-recommends systemd man-db "
                               ">/dev/null && mkdir -p -m 700 /tmp/runtime && "
                               f"XDG_RUNTIME_DIR=/tmp/runtime systemd-analyze verify --user "
                               f"{UNIT}")
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertEqual(self.inside("ls /etc/systemd/user 2>/dev/null | "
                                     "grep -c wants || true").stdout.strip(), "0")

        purged = self.inside("apt-get purge -y -q tavrix-server")
        self.assertEqual(purged.returncode, 0, purged.stderr)
        left = self.inside("for f in " + " ".join(f"'{p}'" for p in owned if p != "/.") +
                           "; do [ -e \"$f\" ] && [ ! -d \"$f\" ] && echo \"$f\"; done; "
                           "[ -d /usr/share/doc/tavrix-server ] && echo doc folder; true")
        self.assertEqual(left.stdout, "")

    def serves_a_device(self):
        """With a password set, the installed program takes a device on loopback. Its X
        display is the host's Xvfb, reached through its abstract socket."""
        display = next(n for n in range(150, 200) if not os.path.exists(f"/tmp/.X{n}-lock"))
        xvfb = subprocess.Popen(["Xvfb", f":{display}", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, xvfb)
        environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root",
                       "DISPLAY": f":{display}"}
        said = tempfile.TemporaryFile()
        self.addCleanup(said.close)
        server = subprocess.Popen(
            ["chroot", self.root, "sh", "-ec", "printf 'secret\\n' | tavrix-server "
             f"--set-password && exec tavrix-server --port {PORT}"],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=said)
        self.addCleanup(stop, server)
        deadline = time.monotonic() + 30
        while True:
            if server.poll() is not None:
                said.seek(0)
                self.fail(f"the server ended with {server.returncode}: {said.read()!r}")
            try:
                device = socket.create_connection(("127.0.0.1", PORT), timeout=5)
                break
            except OSError:
                self.assertLess(time.monotonic(), deadline, "the server never listened")
                time.sleep(0.2)
        with device:
            self.assertTrue(receive(device, lambda got: got.endswith(b"\n")))  # the hello
            device.sendall(b"3000:secret\n")
            self.assertEqual(receive(device, lambda got: len(got) >= 9), b"\n\x00\x00\x001500\n")


def receive(device, complete):
    """What the device reads until complete says it has all (or the server closes)."""
    got = b""
    while not complete(got):
        chunk = device.recv(256)
        if not chunk:
            break
        got += chunk
    return got


def stop(process):
    """Ends a process this test started, by its own pid."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
