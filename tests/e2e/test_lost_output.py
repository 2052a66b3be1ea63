"""Output that cannot be written fails the run: a full disk or a reader that went away
never ends in status 0, over http or https alike. Output that can only be written
later, into a full pipe left non-blocking, is waited for: none of it is lost."""

import fcntl
import os
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import service  # noqa: E402


class LostOutputTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.services = {"http": service.FakeService().start(), "https": service.FakeService(tls=True).start()}
        for svc in cls.services.values():
            for n in range(40):
                svc.seed(label="web-%02d" % n, group_A="blue", group_B="green")

    @classmethod
    def tearDownClass(cls):
        for svc in cls.services.values():
            svc.stop()

    def run_into(self, stdout, scheme, *args):
        svc = self.services[scheme]
        env = {"SSL_CERT_FILE": svc.ca_file} if scheme == "https" else {}
        return harness.run_plugin([*args, "--service-endpoint", svc.url], env=env, stdout=stdout)

    def test_a_full_disk_fails_with_one_line(self):
        for scheme in self.services:
            with self.subTest(scheme), open("/dev/full", "wb") as full:
                run = self.run_into(full, scheme, "quillmar-show", "web-01")
                self.assertEqual((1, "write /dev/stdout: no space left on device\n"), (run.status, run.stderr))

    def test_a_closed_pipe_fails_quietly(self):
        # Quiet list: the first line is written after the service call, so over https
        # libcurl has been loaded by then.
        for scheme in self.services:
            with self.subTest(scheme):
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    run = self.run_into(writer, scheme, "quillmar-list", "-q")
                finally:
                    os.close(writer)
                self.assertEqual((1, ""), (run.status, run.stderr))
                self.assertEqual("GET", self.services[scheme].requests()[-1]["method"])



def nonblocking_stdout_wrapper(directory):
    """A program that leaves its standard output non-blocking, as a shell sharing a
    terminal with other programs may, and then becomes the plug-in."""
    path = os.path.join(directory, "nonblocking-stdout")
    with open(path, "w", encoding="utf-8") as f:
        f.write("#!%s\n"
                "import fcntl, os, sys\n"
                "fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
                "os.execv(%r, [%r] + sys.argv[1:])\n" % (sys.executable, harness.plugin_binary(),
                                                         harness.plugin_binary()))
    os.chmod(path, 0o755)
    return path


class SlowReader(threading.Thread):
    """Drains a pipe a little at a time, so that its writer keeps finding it full."""

    def __init__(self, descriptor):
        super().__init__(daemon=True)
        self.descriptor = descriptor
        self.data = bytearray()

    def run(self):
        while True:
            piece = os.read(self.descriptor, 512)
            if not piece:
                return
            self.data += piece
            time.sleep(0.001)


class NonBlockingOutputTest(unittest.TestCase):
    ROWS = 400

    @classmethod
    def setUpClass(cls):
        cls.svc = service.FakeService().start()
        for n in range(cls.ROWS):
            cls.svc.seed(_id="%024x" % n, label="web-%03d" % n, group_A="blue", group_B="green")

    @classmethod
    def tearDownClass(cls):
        cls.svc.stop()

    def test_a_full_nonblocking_pipe_is_waited_for_and_nothing_is_lost(self):
        expected = "\n".join(sorted("%024x" % n for n in range(self.ROWS)))
        for quiet in (["-q"], []):
            with self.subTest(quiet=bool(quiet)), tempfile.TemporaryDirectory() as tmp:
                reader, writer = os.pipe()
                # The smallest pipe the system allows: the list cannot fit in it at once.
                fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
                drain = SlowReader(reader)
                drain.start()
                try:
                    run = harness.run_plugin(["quillmar-list", *quiet, "--service-endpoint", self.svc.url],
                                             stdout=writer, binary=nonblocking_stdout_wrapper(tmp))
                finally:
                    os.close(writer)
                    drain.join(timeout=60)
                    os.close(reader)
                out = drain.data.decode("utf-8")
                self.assertEqual((0, ""), (run.status, run.stderr), out[-500:])
                if quiet:
                    self.assertEqual(expected, "\n".join(sorted(out.split())))
                else:
                    rows = [line for line in out.split("\n") if line.startswith("web-")]
                    self.assertEqual(self.ROWS, len(rows), out[-500:])
                    self.assertEqual("", out.split("\n")[-1])


if __name__ == "__main__":
    unittest.main()
