"""The simulated deployment service behaves as the suites expect (it is their fixture)."""

import base64
import gzip
import http.client
import json
import os
import socket
import ssl
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import service  # noqa: E402

CREATE = {"phases": [{"desired_duration": 10, "id": 1}, {"desired_duration": 10, "id": 2},
                     {"desired_duration": 10, "id": 3}],
          "description": "d", "label": "web 1/2", "group_A": "blue", "group_B": "green",
          "algorithm": "rb", "autotransition": False}


def call(svc, method, path, body=None, headers=None, context=None):
    """One raw exchange; returns (status, headers, body bytes as received)."""
    if svc.tls:
        conn = http.client.HTTPSConnection("127.0.0.1", svc.port, timeout=10,
                                           context=context or ssl.create_default_context(cafile=svc.ca_file))
    else:
        conn = http.client.HTTPConnection("127.0.0.1", svc.port, timeout=10)
    data = None if body is None else json.dumps(body).encode("utf-8")
    conn.request(method, path, body=data, headers=headers or {})
    answer = conn.getresponse()
    result = (answer.status, answer.getheaders(), answer.read())
    conn.close()
    return result


class LifecycleTest(unittest.TestCase):
    def setUp(self):
        self.svc = service.FakeService(time_scale=0.01).start()
        self.addCleanup(self.svc.stop)

    def test_manual_deployment_through_every_action(self):
        status, _, body = call(self.svc, "POST", "/v1/sp/update/", CREATE)
        self.assertEqual(201, status)
        dep = json.loads(body)
        self.assertEqual((1, "IN_PROGRESS", "web 1/2"), (dep["current_phase"], dep["status"], dep["label"]))
        self.assertEqual([0, 1, 2, 3, 4], [p["id"] for p in dep["phases"]])
        by_label = "/v1/sp/update/web%201%2F2/"
        status, _, body = call(self.svc, "GET", by_label)
        self.assertEqual((200, dep["_id"]), (status, json.loads(body)["_id"]))
        action = "/v1/sp/update/%s/action/" % dep["_id"]
        rows = [
            ("step/", {"from_phase": 1, "to_phase": 2, "step_type": "normal"}, 200, "IN_PROGRESS"),
            ("step/", {"from_phase": 1, "to_phase": 2, "step_type": "normal"}, 409, "IN_PROGRESS"),
            ("pause/", None, 200, "PAUSED"),
            ("pause/", None, 409, "PAUSED"),
            ("resume/", None, 200, "IN_PROGRESS"),
            ("abort/", {"from_phase": 2}, 200, "ABORTING"),
        ]
        for suffix, cmd, want_status, want_dep_status in rows:
            status, _, body = call(self.svc, "PUT", action + suffix, cmd)
            self.assertEqual(want_status, status, (suffix, body))
            status, _, body = call(self.svc, "GET", by_label)
            self.assertEqual(want_dep_status, json.loads(body)["status"], suffix)
        status, _, body = call(self.svc, "DELETE", "/v1/sp/update/%s/" % dep["_id"])
        self.assertEqual(409, status)
        self.assertIn("message", json.loads(body))
        status, _, body = call(self.svc, "DELETE", "/v1/sp/update/%s/?force=true" % dep["_id"])
        self.assertEqual((204, b""), (status, body))
        self.assertEqual(404, call(self.svc, "GET", by_label)[0])

    def test_automatic_deployment_advances_and_list_is_an_object(self):
        create = dict(CREATE, autotransition=True, label="auto")
        dep = json.loads(call(self.svc, "POST", "/v1/sp/update/", create)[2])
        self.assertTrue(service.wait_until(
            lambda: json.loads(call(self.svc, "GET", "/v1/sp/update/auto/")[2])["status"] == "COMPLETED",
            timeout=60))
        final = json.loads(call(self.svc, "GET", "/v1/sp/update/auto/")[2])
        self.assertEqual(4, final["current_phase"])
        self.assertTrue(all(p["completion_time"] for p in final["phases"]))
        listing = json.loads(call(self.svc, "GET", "/v1/sp/update/")[2])
        self.assertEqual([dep["_id"]], list(listing))
        self.assertNotIn("guid", listing[dep["_id"]]["group_A"])

    def test_request_log_keeps_method_path_query_headers_and_body(self):
        call(self.svc, "DELETE", "/v1/sp/update/x%20y/?force=true", headers={"Authorization": "tok"})
        logged = self.svc.last_request()
        self.assertEqual(("DELETE", "/v1/sp/update/x%20y/", "force=true"),
                         (logged["method"], logged["path"], logged["query"]))
        self.assertEqual("tok", service.header(logged, "authorization"))
        self.svc.clear_log()
        self.assertEqual([], self.svc.requests())

    def test_forced_answers(self):
        rows = [
            ({"status": 500, "body": "<html>down</html>", "headers": [["X-Cf-Requestid", "r1"]]},
             500, b"<html>down</html>", {"X-Cf-Requestid": "r1"}),
            ({"redirect": "file:///etc/passwd"}, 302, b"", {"Location": "file:///etc/passwd"}),
            ({"status": 301, "redirect": "/v1/elsewhere/"}, 301, b"", {"Location": "/v1/elsewhere/"}),
            ({"json": {"message": "no"}, "status": 401}, 401, b'{"message": "no"}', {}),
            ({"gzip": True}, 200, None, {"Content-Encoding": "gzip"}),
            ({"status": 500, "body_base64": base64.b64encode(b"<p>\x9b\x1b[2J</p>").decode("ascii")},
             500, b"<p>\x9b\x1b[2J</p>", {}),
        ]
        for rule, want_status, want_body, want_headers in rows:
            self.svc.force(method="GET", path="/v1/info/", **rule)
            status, headers, body = call(self.svc, "GET", "/v1/info/")
            self.assertEqual(want_status, status, rule)
            if want_body is not None:
                self.assertEqual(want_body, body, rule)
            else:
                self.assertIn(b"cloud_backends", gzip.decompress(body))
            for name, value in want_headers.items():
                self.assertIn((name, value), headers, rule)
        # Each rule applied once: the next call is the normal answer.
        self.assertEqual(200, call(self.svc, "GET", "/v1/info/")[0])

    def test_trailers_follow_the_last_chunk_and_are_announced(self):
        self.svc.force(method="GET", status=500, body="oops", trailers=[["X-Trailer", "t"], ["X-Other", "o"]])
        with socket.create_connection(("127.0.0.1", self.svc.port), timeout=10) as conn:
            conn.sendall(b"GET /v1/info/ HTTP/1.1\r\nHost: svc\r\n\r\n")
            raw = b""
            while True:
                piece = conn.recv(4096)
                if not piece:
                    break
                raw += piece
        head, _, chunks = raw.partition(b"\r\n\r\n")
        self.assertIn(b"\r\nTrailer: X-Trailer, X-Other\r\n", head)
        self.assertIn(b"\r\nTransfer-Encoding: chunked\r\n", head)
        self.assertEqual(b"4\r\noops\r\n0\r\nX-Trailer: t\r\nX-Other: o\r\n\r\n", chunks)

    def test_streamed_bodies_have_exactly_their_size(self):
        size = 3 * 65536 + 5
        rows = [  # gzip, chunked
            (False, False), (False, True), (True, False), (True, True),
        ]
        for packed, chunked in rows:
            with self.subTest(gzip=packed, chunked=chunked):
                self.svc.force_streamed_body(size, gzip=packed, chunked=chunked, status=502)
                status, headers, body = call(self.svc, "GET", "/v1/info/")
                names = dict(headers)
                self.assertEqual(502, status)
                self.assertEqual(chunked, names.get("Transfer-Encoding") == "chunked")
                self.assertEqual(not chunked, "Content-Length" in names)
                self.assertEqual(packed, names.get("Content-Encoding") == "gzip")
                if packed:
                    inflater = zlib.decompressobj(16 + zlib.MAX_WBITS)
                    inflated = inflater.decompress(body)
                    self.assertEqual(b"", inflater.unused_data)  # one member, nothing after it
                    body = inflated
                self.assertEqual(b"x" * size, body)

    def test_an_endless_body_ends_when_the_client_hangs_up(self):
        for chunked in (False, True):
            with self.subTest(chunked=chunked):
                self.svc.force_streamed_body("endless", chunked=chunked)
                with socket.create_connection(("127.0.0.1", self.svc.port), timeout=10) as conn:
                    conn.sendall(b"GET /v1/info/ HTTP/1.1\r\nHost: svc\r\n\r\n")
                    received = 0
                    while received < 8 << 20:
                        piece = conn.recv(65536)
                        self.assertTrue(piece, "the endless body ended after %d bytes" % received)
                        received += len(piece)
                self.assertEqual(200, call(self.svc, "GET", "/v1/info/")[0])

    def test_a_rule_that_cannot_be_followed_is_refused(self):
        for rule in ({"stream_bytes": "endless", "gzip": True}, {"stream_bytes": -1}, {"stream_bytes": "many"}):
            with self.subTest(rule):
                with self.assertRaisesRegex(RuntimeError, " 400 "):
                    self.svc.force(**rule)
        self.assertEqual(200, call(self.svc, "GET", "/v1/info/")[0])

    def test_forced_rule_matches_only_its_method_and_delay_delays(self):
        self.svc.force(method="DELETE", status=418)
        self.assertEqual(200, call(self.svc, "GET", "/v1/info/")[0])
        self.svc.force(path_re="/info/$", delay=0.3)
        started = time.monotonic()
        self.assertEqual(200, call(self.svc, "GET", "/v1/info/")[0])
        self.assertGreaterEqual(time.monotonic() - started, 0.3)

    def test_seeded_deployment_is_served_as_given(self):
        dep = self.svc.seed(label="done", current_phase=4, status="COMPLETED", routes=["r.example.test"])
        got = json.loads(call(self.svc, "GET", "/v1/space-guid-1/update/done/")[2])
        self.assertEqual((dep["_id"], 4, "COMPLETED", ["r.example.test"], "dev-space"),
                         (got["_id"], got["current_phase"], got["status"], got["routes"], got["space"]))

    def test_required_token(self):
        self.svc.configure(require_token="bearer good")
        self.assertEqual(401, call(self.svc, "GET", "/v1/info/", headers={"Authorization": "bearer bad"})[0])
        self.assertEqual(200, call(self.svc, "GET", "/v1/info/", headers={"Authorization": "bearer good"})[0])


class TlsTest(unittest.TestCase):
    def test_serves_https_with_the_test_ca_only(self):
        with service.FakeService(tls=True) as svc:
            self.assertTrue(svc.url.startswith("https://127.0.0.1:"))
            self.assertEqual(200, call(svc, "GET", "/v1/info/")[0])
            self.assertTrue(svc.last_request()["tls"])
            untrusting = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)  # verifies, but trusts no root
            with self.assertRaises(ssl.SSLError):
                call(svc, "GET", "/v1/info/", context=untrusting)


if __name__ == "__main__":
    unittest.main()
