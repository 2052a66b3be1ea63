"""An answer's body is held only up to 128 MiB, counted after inflating: an endless body
or a gzip bomb ends the command with one error line and status 1, over http and https,
in an address space far smaller than what the service sends, and the trace shows that
error in place of the body. The framing around a body is bounded as well: a chunk line,
a trailer section, or framing and gzip members that carry (nearly) nothing, sent without
end, end the command at once, with the plug-in's memory at its usual size."""

import gzip
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import service  # noqa: E402

LIMIT_LINE = "Error reading response body: response body larger than 128 MiB"
GIB = 1 << 30
# The plug-in's own address space (the host's is not limited): a gibibyte, the size of
# the bomb's inflated body. The sanitizers reserve terabytes of it, so a sanitizer build
# runs without the limit.
ADDRESS_SPACE_KIB = GIB >> 10

# (what, stream_bytes, gzip, chunked)
OVERSIZED_ANSWERS = [
    ("an endless body", "endless", False, False),
    ("an endless body in chunks", "endless", False, True),
    ("a gzip bomb: a megabyte that inflates to a gibibyte", GIB, True, False),
]


class BoundedAnswersTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.services = {"http": service.FakeService().start(), "https": service.FakeService(tls=True).start()}
        cls.workdir = tempfile.mkdtemp(prefix="quillmar-bounded-")
        cls.binary = None if harness.sanitizer_build() else harness.address_limited_plugin(cls.workdir, ADDRESS_SPACE_KIB)

    @classmethod
    def tearDownClass(cls):
        for svc in cls.services.values():
            svc.stop()
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def show(self, scheme, env=None):
        svc = self.services[scheme]
        environment = {"SSL_CERT_FILE": svc.ca_file} if svc.tls else {}
        environment.update(env or {})
        return harness.run_plugin(["quillmar-show", "web", "--service-endpoint", svc.url], env=environment,
                                  binary=self.binary)

    def test_a_body_past_the_limit_ends_the_command_with_its_error(self):
        for scheme, svc in self.services.items():
            for what, size, packed, chunked in OVERSIZED_ANSWERS:
                with self.subTest(scheme=scheme, answer=what):
                    svc.force_streamed_body(size, gzip=packed, chunked=chunked, method="GET")
                    run = self.show(scheme)
                    self.assertEqual((1, ""), (run.status, run.stderr), run.stdout)
                    self.assertEqual(["FAILED", LIMIT_LINE, ""], run.stdout.split("\n")[-3:])

    def test_the_trace_shows_the_error_in_place_of_the_body(self):
        for scheme in self.services:
            with self.subTest(scheme), tempfile.TemporaryDirectory() as tmp:
                self.services[scheme].force_streamed_body(GIB, gzip=True, method="GET")
                trace_file = os.path.join(tmp, "trace.txt")
                run = self.show(scheme, env={"CF_TRACE": trace_file})
                self.assertEqual(1, run.status, run.stdout + run.stderr)
                with open(trace_file, "rb") as f:
                    trace = f.read(1 << 20).decode("utf-8", errors="replace")
                # What follows the heading, up to the next entry or the end.
                after = re.search(r"\nRESPONSE: \[[^\]]+\]\n(.*)", trace, re.S)
                self.assertIsNotNone(after, trace[-2000:])
                self.assertEqual("response body larger than 128 MiB\n\n", after.group(1))


HEADER_LIMIT = "net/http: server response headers exceeded 1048576 bytes; aborted"
BODY_LIMIT = "response body larger than 128 MiB"
CHUNKED_HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
GZIP_HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n"

# (what, the answer's start, bytes repeated after it, the reason given over both transports)
ENDLESS_FRAMING = [
    ("an endless chunk-size line", CHUNKED_HEAD, b"0" * 65536, "header line too long"),
    ("an endless chunk extension", CHUNKED_HEAD + b"1;ext=", b"a" * 65536, "header line too long"),
    ("an endless trailer section", CHUNKED_HEAD + b"1\r\n{\r\n0\r\n", b"X-T: y\r\n" * 8192, HEADER_LIMIT),
    # Each line 4088 bytes long, within the limit of a line: only the bytes received count.
    ("1-byte chunks with 4 KiB of extensions", CHUNKED_HEAD, (b"1;ext=" + b"a" * 4080 + b"\r\n \r\n") * 16,
     BODY_LIMIT),
    ("an endless run of empty gzip members", GZIP_HEAD, gzip.compress(b"") * 4096, BODY_LIMIT),
]


class BoundedFramingTest(harness.PeakMemoryTestCase):
    maxDiff = None
    ADDRESS_SPACE_KIB = ADDRESS_SPACE_KIB

    def test_framing_without_end_ends_the_command_at_once_in_little_memory(self):
        for what, start, repeated, reason in ENDLESS_FRAMING:
            for tls in (False, True):
                scheme = "https" if tls else "http"
                with self.subTest(scheme=scheme, answer=what), \
                        service.CannedAnswerServer(start, tls=tls, repeated=repeated) as server:
                    run = self.run_recorded("%s, %s" % (scheme, what),
                                            ["quillmar-show", "web", "--service-endpoint", server.url],
                                            env=server.env, timeout=60)
                    self.assertEqual((1, ""), (run.status, run.stderr), run.stdout[-500:])
                    self.assertEqual(["FAILED", "Error reading response body: " + reason, ""],
                                     run.stdout.split("\n")[-3:])


if __name__ == "__main__":
    unittest.main()
