"""One HTTP exchange over both connections: an answer's framing and limits give the same
outcome over http and https, byte for byte, whether the service writes the answer at once
or in many small pieces (TCP segments, TLS records). A field of any length within the
head budget is read like any other, and a followed redirect is read no further than its
head, however much body the service would send."""

import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_fixture as fx  # noqa: E402
import harness  # noqa: E402
import service  # noqa: E402

RECORD = json.dumps(fx.finished_record()).encode("utf-8")
SHOW_HEADING = [fx.banner("show"), "Showing status for deployment web / space space-guid-1..."]
SHOWN = SHOW_HEADING + ["OK", "", *fx.finished_record_lines(), ""]
PAUSED = [fx.banner("pause"), "Pausing deployment web / space space-guid-1...", "OK", ""]
HEADER_LIMIT = "net/http: server response headers exceeded 1048576 bytes; aborted"

HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
CHUNKED = b"Transfer-Encoding: chunked\r\n"


def failed(heading, reason):
    return heading + ["FAILED", reason, ""]


def padding_fields(total):
    """Header lines of `total` bytes together, about 1 KiB each."""
    lines, size = [], 0
    while size < total:
        line = b"X-Pad-%d: %s\r\n" % (len(lines), b"p" * min(1000, max(1, total - size - 20)))
        lines.append(line)
        size += len(line)
    return b"".join(lines)


def chunk_line(size, length):
    """The line of a chunk of `size` bytes, made `length` bytes long (its CRLF included) by
    an extension."""
    digits = b"%x" % size
    return digits + b";e=" + b"a" * (length - len(digits) - 5) + b"\r\n"


def chunked_record(line_length=None, trailer=b""):
    line = chunk_line(len(RECORD), line_length) if line_length else b"%x\r\n" % len(RECORD)
    return HEAD + CHUNKED + b"\r\n" + line + RECORD + b"\r\n0\r\n" + trailer + b"\r\n"


def with_length(head_fields, body):
    return HEAD + head_fields + b"Content-Length: %d\r\n\r\n" % len(body) + body


BIG = b"a" * 70000
SHOW = ["quillmar-show", "web"]
PAUSE = ["quillmar-pause", "web"]
# (what, command, the answer, exit status, the lines printed: a list, or a pattern of the
# whole output)
ANSWERS = [
    ("a 4095-byte chunk line", SHOW, chunked_record(line_length=4095), 0, SHOWN),
    ("a 4096-byte chunk line", SHOW, chunked_record(line_length=4096), 1,
     failed(SHOW_HEADING, "Error reading response body: header line too long")),
    ("17 hexadecimal digits in a chunk size", SHOW,
     HEAD + CHUNKED + b"\r\n" + b"f" * 17 + b"\r\n" + RECORD + b"\r\n0\r\n\r\n", 1,
     failed(SHOW_HEADING, "Error reading response body: malformed chunked encoding")),
    ("a chunk's data followed by 5,000 bytes without a line end", SHOW,
     HEAD + CHUNKED + b"\r\n1\r\n{" + b"e" * 5000, 1,
     failed(SHOW_HEADING, "Error reading response body: malformed chunked encoding")),
    ("a chunk's data followed by CR and 5,000 bytes without LF", SHOW,
     HEAD + CHUNKED + b"\r\n1\r\n{\r" + b"e" * 5000, 1,
     failed(SHOW_HEADING, "Error reading response body: malformed chunked encoding")),
    ("a 600 KiB head", SHOW, with_length(padding_fields(600 << 10), RECORD), 0, SHOWN),
    ("a 70,000-byte header value", SHOW, with_length(b"X-Big: " + BIG + b"\r\n", RECORD), 0, SHOWN),
    ("a 70,000-byte trailer value", SHOW, chunked_record(trailer=b"X-Big: " + BIG + b"\r\n"), 0, SHOWN),
    ("head and trailer over 1 MiB together", SHOW,
     HEAD + padding_fields(600 << 10) + CHUNKED + b"\r\n" + b"%x\r\n" % len(RECORD) + RECORD + b"\r\n0\r\n" +
     padding_fields(500 << 10) + b"\r\n", 1,
     failed(SHOW_HEADING, "Error reading response body: " + HEADER_LIMIT)),
    ("a 101 answer to a PUT", PAUSE, b"HTTP/1.1 101 Switching Protocols\r\n\r\n", 0, PAUSED),
    ("a 099 answer to a PUT", PAUSE, b"HTTP/1.1 099 Odd\r\nContent-Length: 0\r\n\r\n", 0, PAUSED),
    ("a redirect with a 70,000-byte Location", SHOW,
     b"HTTP/1.1 302 Found\r\nLocation: /v1/space-guid-1/update/web/?" + BIG + b"\r\nContent-Length: 2\r\n\r\n{}", 1,
     re.compile(re.escape("\n".join(SHOW_HEADING + ["FAILED", 'Get "/v1/space-guid-1/update/web/?'])) +
                "a{70000}" + re.escape('": stopped after 10 redirects\n') + r"\Z")),
]


class OneExchangeTest(unittest.TestCase):
    maxDiff = None

    def run_against(self, command, answer, tls, pieces):
        with service.CannedAnswerServer(answer, tls=tls, pieces=pieces) as server:
            run = harness.run_plugin(command + ["--service-endpoint", server.url], env=server.env)
            return run.status, run.stdout.replace(server.url, "<endpoint>"), run.stderr

    def test_framing_and_limits_read_alike_over_both_connections_however_the_answer_is_split(self):
        for what, command, answer, status, printed in ANSWERS:
            with self.subTest(answer=what):
                outcomes = {(tls, pieces is not None): self.run_against(command, answer, tls, pieces)
                            for tls in (False, True) for pieces in (None, service.SPLIT_PIECES)}
                first = outcomes[(False, False)]
                for (tls, split), outcome in outcomes.items():
                    self.assertEqual(first, outcome, "%s, %s" % ("https" if tls else "http",
                                                                 "in pieces" if split else "at once"))
                self.assertEqual((status, ""), (first[0], first[2]), first[1][-500:])
                if isinstance(printed, list):
                    self.assertEqual(printed, first[1].split("\n"))
                else:
                    self.assertRegex(first[1], printed)


class FollowedRedirectTest(harness.PeakMemoryTestCase, fx.BothTransportsTestCase):
    """A followed answer's body is never read: an endless one costs nothing."""

    # Far above the plug-in's usual few MiB, far below the 128 MiB that a body up to the
    # body limit would take.
    MOST_RSS_KIB = 64 << 10

    def test_a_redirect_with_an_endless_body_leads_to_the_record_in_little_memory(self):
        for svc, env in self.services():
            scheme = svc.url.split(":")[0]
            with self.subTest(scheme=scheme):
                dep = svc.seed(label="moved")
                svc.force(method="GET", path="/v1/space-guid-1/update/old/", status=302, stream_bytes="endless",
                          headers=[["Location", "/v1/space-guid-1/update/%s/" % dep["_id"]]])
                run = self.run_recorded("%s: a redirect with an endless body" % scheme,
                                        ["quillmar-show", "old", "--service-endpoint", svc.url], env=env)
                self.assertEqual((0, ""), (run.status, run.stderr), run.stdout[-500:])
                self.assertIn("deployment id: %s\n" % dep["_id"], run.stdout)
                self.assertEqual(["GET", "GET"], [r["method"] for r in svc.requests()])


if __name__ == "__main__":
    unittest.main()
