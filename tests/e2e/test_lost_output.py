"""Output that cannot be written fails the run: a full disk or a reader that went away
never ends in status 0, over http or https alike."""

import os
import sys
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


if __name__ == "__main__":
    unittest.main()
