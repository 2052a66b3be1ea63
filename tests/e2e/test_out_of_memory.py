"""Running out of memory ends a run the way every other failure does: one line on
standard error and status 1, never an abort or a crash. The built plug-in, under the Go
host, is given less address space than one large answer takes to read and print,
against a small service of its own that answers every call with that answer."""

import http.server
import os
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# A deployment whose label alone is 32 MiB: well within what an answer may hold, but
# reading, decoding and printing it takes some hundreds of MiB.
LABEL_BYTES = 32 << 20
ANSWER = b'{"label":"' + b"a" * LABEL_BYTES + b'","status":"COMPLETED"}'
OUT_OF_MEMORY = "fatal error: out of memory\n"


class LargeAnswerHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(ANSWER)))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            self.wfile.write(ANSWER)
        except OSError:
            pass  # the plug-in ended before reading it all

    def log_message(self, *args):
        pass


@unittest.skipIf(harness.sanitizer_build(), "a sanitizer reserves far more address space than any limit here")
class OutOfMemoryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), LargeAnswerHandler)
        cls.server.daemon_threads = True
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.url = "http://127.0.0.1:%d" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def test_every_limit_ends_in_success_or_one_line_and_status_1(self):
        outcomes = {}
        with tempfile.TemporaryDirectory() as tmp:
            # Every 16 MiB from a limit that the first copies of the answer already
            # exceed to one that holds the whole run: memory runs out in a different
            # place at each (the answer's buffer, the JSON reader's own stack, the
            # printed record...).
            for mib in list(range(48, 464, 16)) + [1024]:
                with self.subTest(limit_mib=mib):
                    run = harness.run_plugin(["quillmar-show", "web", "--service-endpoint", self.url],
                                             binary=harness.address_limited_plugin(tmp, mib << 10))
                    outcomes[mib] = run.status
                    if run.status == 0:
                        self.assertEqual("", run.stderr)
                        self.assertIn("label: aaaa", run.stdout)
                    else:
                        self.assertEqual((1, OUT_OF_MEMORY), (run.status, run.stderr), run.stdout[-300:])
        # Both ends were reached: memory ran out, and the run completes with enough of it.
        self.assertEqual((1, 0), (outcomes[48], outcomes[1024]), outcomes)


if __name__ == "__main__":
    unittest.main()
