"""The service client of the built plug-in, under the Go host, against the simulated service.

What the service received (URL, headers, body) is read from its request log; what the
plug-in wrote is read from its output and trace.
"""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_fixture as fx  # noqa: E402
import harness  # noqa: E402
import service  # noqa: E402

TOKEN = harness.DEFAULT_HOST["token"]
SPACE = harness.DEFAULT_CONFIG["SpaceFields"]["Guid"]


def run(svc_url, *args, env=None, host=None):
    """Runs a command with the service endpoint flag pointing at `svc_url`."""
    return harness.run_plugin([*args, "--service-endpoint", svc_url], env=env, host=host)


class PlainHttpTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.svc = service.FakeService().start()

    @classmethod
    def tearDownClass(cls):
        cls.svc.stop()

    def setUp(self):
        self.svc.clear_log()
        self.svc.clear_forced()

    def assertRan(self, result, status=0):
        self.assertEqual(status, result.status, "stdout:\n%s\nstderr:\n%s" % (result.stdout, result.stderr))

    def test_service_info_sends_no_space_and_no_language(self):
        self.assertRan(run(self.svc.url, "quillmar-service-info"))
        [request] = self.svc.requests()
        self.assertEqual(("GET", "/v1/info/", ""), (request["method"], request["path"], request["query"]))
        names = [name for name, _ in request["headers"]]
        self.assertEqual(["Host", "User-Agent", "Accept-Encoding", "Accept", "Authorization"], names)
        self.assertEqual("application/json", service.header(request, "Accept"))
        self.assertEqual(TOKEN, service.header(request, "Authorization"))
        self.assertEqual("gzip", service.header(request, "Accept-Encoding"))
        self.assertEqual("HTTP/1.1", request["version"])

    def test_label_with_slash_and_blank_is_one_segment(self):
        self.svc.seed(label="web 1/2", group_A="blue", group_B="green")
        result = run(self.svc.url, "quillmar-show", "web 1/2")
        self.assertRan(result)
        self.assertIn("web 1/2", result.stdout)
        [request] = self.svc.requests()
        self.assertEqual("/v1/%s/update/web%%201%%2F2/" % SPACE, request["raw_path"])
        self.assertEqual("en", service.header(request, "Accept-Language"))
        self.assertIsNone(service.header(request, "Content-Type"))

    def test_error_answers_become_the_commands_error(self):
        rows = [
            ({"status": 404, "json": {"message": "Deployment nope not found"}}, "Deployment nope not found"),
            ({"status": 401, "json": {"message": "Token expired"}}, "Token expired\nMay need to perform 'cf login'"),
            ({"status": 500, "body": "<html>down</html>",
              "headers": [["X-Cf-Requestid", "r-1"], ["X-Global-Transaction-Id", "g-1"], ["X-Client-Ip", "c"],
                          ["X-Backside-Transport", "FAIL FAIL"]]},
             "Unexpected response using service endpoint (%s), error code = 500, message = <html>down</html> "
             "(headers = Server: FakeDeploymentService/1.0; X-Backside-Transport: FAIL FAIL; Content-Length: 17)"
             % self.svc.url),
        ]
        for rule, text in rows:
            with self.subTest(status=rule["status"]):
                self.svc.force(method="GET", **rule)
                result = run(self.svc.url, "quillmar-show", "nope")
                self.assertRan(result, 1)
                self.assertIn("FAILED", result.stdout)
                self.assertIn(text, result.stdout)

    def test_empty_body_where_a_record_is_expected_ends_with_status_1(self):
        self.svc.force(method="GET", status=200, body="")
        result = run(self.svc.url, "quillmar-show", "x")
        self.assertRan(result, 1)
        self.assertIn("Error umarshalling response body: ", result.stdout)

    def test_delete_answered_301_is_not_followed(self):
        self.svc.force(method="DELETE", status=301, redirect="/v1/%s/update/elsewhere/" % SPACE)
        result = run(self.svc.url, "quillmar-delete", "x")
        self.assertRan(result, 1)
        self.assertIn("Error deleting deployment (x)", result.stdout)
        self.assertEqual(["DELETE"], [r["method"] for r in self.svc.requests()])

    def test_get_redirect_is_followed_without_the_token(self):
        dep = self.svc.seed(label="moved")
        self.svc.force(method="GET", path="/v1/%s/update/old/" % SPACE, status=302,
                       redirect="/v1/%s/update/%s/" % (SPACE, dep["_id"]))
        result = run(self.svc.url, "quillmar-show", "old")
        self.assertRan(result)
        self.assertIn(dep["_id"], result.stdout)
        first, second = self.svc.requests()
        self.assertEqual(TOKEN, service.header(first, "Authorization"))
        for name in ("Authorization", "Accept", "Accept-Language", "Content-Type"):
            self.assertIsNone(service.header(second, name), name)
        self.assertEqual(self.svc.url + first["raw_path"], service.header(second, "Referer"))

    def test_the_tenth_redirect_answer_fails_the_call(self):
        """9 redirects are followed; the 10th answer stops the call after 10 requests, naming
        its Location as sent and the first request's method."""
        dep = self.svc.seed(label="far")
        there = "/v1/%s/update/%s/" % (SPACE, dep["_id"])
        rows = [
            ("quillmar-show", [{"method": "GET", "times": 9}], None),
            ("quillmar-show", [{"method": "GET", "times": 10}], 'Get "%s": stopped after 10 redirects' % there),
            ("quillmar-pause", [{"method": "PUT"}, {"method": "GET", "times": 9}],
             'Put "%s": stopped after 10 redirects' % there),
        ]
        for command, rules, error in rows:
            with self.subTest(command=command, redirects=sum(r.get("times", 1) for r in rules)):
                self.svc.clear_log()
                self.svc.clear_forced()
                for rule in rules:
                    self.svc.force(redirect=there, **rule)
                result = run(self.svc.url, command, "far")
                self.assertRan(result, 0 if error is None else 1)
                self.assertIn(dep["_id"] if error is None else error + "\n", result.stdout)
                paths = [r["raw_path"] for r in self.svc.requests()]
                self.assertEqual(10, len(paths))
                self.assertEqual([there] * 9, paths[1:])

    def test_gzip_answer_is_decoded(self):
        self.svc.seed(label="zipped", group_A="blue-app")
        self.svc.force(method="GET", gzip=True)
        result = run(self.svc.url, "quillmar-show", "zipped")
        self.assertRan(result)
        self.assertIn("blue-app", result.stdout)

    def test_proxy_variables_are_ignored(self):
        proxies = {name: "http://127.0.0.1:1" for name in
                   ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy")}
        self.assertRan(run(self.svc.url, "quillmar-service-info", env=proxies))
        self.assertEqual(1, len(self.svc.requests()))

    def test_trace_layout_with_the_token_hidden(self):
        self.svc.seed(label="traced")
        with tempfile.TemporaryDirectory() as tmp:
            trace_file = os.path.join(tmp, "trace.txt")
            result = run(self.svc.url, "quillmar-show", "traced", env={"CF_TRACE": trace_file})
            self.assertRan(result)
            with open(trace_file, encoding="utf-8", newline="") as f:  # keep the wire form's CRLF
                trace = f.read()
        self.assertNotIn("test-token", trace)
        self.assertNotIn("test-token", result.stdout)
        url = "%s/v1/%s/update/traced/" % (self.svc.url, SPACE)
        host = self.svc.url.split("//", 1)[1]
        pattern = re.compile(
            r"curl -s -L -X GET (?P<headers>(-H '[^']*' ?)+) " + re.escape(url) + r"\n\n"
            r"REQUEST: \[[^\]]+\]\n"
            r"GET /v1/" + SPACE + r"/update/traced/ HTTP/1\.1\r\nHost: " + re.escape(host) + r"\r\n"
            r"(?P<reqheaders>(?:[^\r\n]+\r\n)+)\r\n\n\n"
            r"RESPONSE: \[[^\]]+\]\n"
            r"HTTP/1\.1 200 OK\r\n(?:[^\r\n]+\r\n)+\r\n\{.*\}\n\n", re.S)
        match = pattern.search(trace)
        self.assertIsNotNone(match, trace)
        self.assertEqual("-H 'Accept: application/json' -H 'Authorization: [PRIVATE DATA HIDDEN]' "
                         "-H 'Accept-Language: en' ", match.group("headers"))
        self.assertIn("Authorization: [PRIVATE DATA HIDDEN]\r\n", match.group("reqheaders"))

    def test_a_refused_connection_traces_no_response(self):
        url = "http://127.0.0.1:%d" % service.free_port()
        result = run(url, "quillmar-show", "x", env={"CF_TRACE": "true"})
        self.assertRan(result, 1)
        self.assertIn("curl -s -L -X GET ", result.stdout)
        self.assertRegex(result.stdout, r"REQUEST: \[[^\]]+\]\nGET /v1/%s/update/x/ HTTP/1\.1\r\n" % SPACE)
        self.assertNotIn("RESPONSE", result.stdout)
        self.assertIn('Get "%s/v1/%s/update/x/": ' % (url, SPACE), result.stdout)

    def test_a_file_url_is_refused(self):
        result = run("file:///etc", "quillmar-show", "passwd")
        self.assertRan(result, 1)
        self.assertIn('unsupported protocol scheme "file"', result.stdout)
        self.assertNotIn("root:", result.stdout)
        self.svc.force(method="GET", redirect="file:///etc/passwd")
        result = run(self.svc.url, "quillmar-show", "x")
        self.assertRan(result, 1)
        self.assertIn('Get "file:///etc/passwd": unsupported protocol scheme "file"', result.stdout)


class HttpsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.svc = service.FakeService(tls=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.svc.stop()

    def test_trusted_through_ssl_cert_file_and_refused_without(self):
        empty_dir = tempfile.mkdtemp(prefix="quillmar-no-certs-")
        self.addCleanup(os.rmdir, empty_dir)
        rows = [
            ({"SSL_CERT_FILE": self.svc.ca_file, "SSL_CERT_DIR": empty_dir}, 0),
            ({}, 1),  # the system's roots only
            ({"SSL_CERT_FILE": "/etc/ssl/certs/ca-certificates.crt", "SSL_CERT_DIR": empty_dir}, 1),
        ]
        for env, status in rows:
            with self.subTest(env=env):
                self.svc.clear_log()
                result = run(self.svc.url, "quillmar-service-info", env=env)
                self.assertEqual(status, result.status, result.stdout)
                if status == 0:
                    [request] = self.svc.requests()
                    self.assertTrue(request["tls"])
                else:
                    self.assertIn('Get "%s/v1/info/": ' % self.svc.url, result.stdout)
                    self.assertIn("certificate", result.stdout)
                    self.assertEqual([], self.svc.requests())


class EveryTransportTest(fx.BothTransportsTestCase):
    """What Go's client does, the plug-in does over http and https alike."""

    INFO = b'{"version":"9.9.9","cloud_backends":[]}'

    def test_a_trailer_is_no_header_of_the_error_text(self):
        for svc, env in self.services():
            with self.subTest(url=svc.url):
                svc.force(method="GET", status=500, body="<html>down</html>", trailers=[["X-Trailer", "t"]],
                          headers=[["X-Backside-Transport", "FAIL"]])
                result = run(svc.url, "quillmar-show", "nope", env=env)
                self.assertEqual(1, result.status, result.stdout)
                self.assertIn("Unexpected response using service endpoint (%s), error code = 500, message = "
                              "<html>down</html> (headers = Server: FakeDeploymentService/1.0; "
                              "X-Backside-Transport: FAIL)\n" % svc.url, result.stdout)

    def test_heads_with_bare_line_ends_or_without_a_reason_are_read(self):
        length = b"Content-Length: %d" % len(self.INFO)
        rows = [
            b"HTTP/1.1 200\r\n" + length + b"\r\n\r\n",
            b"HTTP/1.1 200 OK\n" + length + b"\nX-A: a\n\n",
            b"HTTP/1.1 200\n" + length + b"\r\n\n",
        ]
        # The status's usual reason stands in for a missing one, over either transport.
        status_line = "HTTP/1.1 200 OK\r\n"
        for head in rows:
            for tls in (False, True):
                with self.subTest(head=head, tls=tls), service.CannedAnswerServer(head + self.INFO, tls=tls) as server:
                    result = run(server.url, "quillmar-service-info", env=dict(server.env, CF_TRACE="true"))
                    self.assertEqual(0, result.status, result.stdout)
                    self.assertIn("server version: 9.9.9\n", result.stdout)
                    self.assertRegex(result.stdout, r"RESPONSE: \[[^\]]+\]\n" + re.escape(status_line))

    def test_a_header_line_without_a_colon_is_refused(self):
        for tls in (False, True):
            answer = b"HTTP/1.1 200 OK\r\nnot a header\r\nContent-Length: %d\r\n\r\n%s" % (len(self.INFO), self.INFO)
            with self.subTest(tls=tls), service.CannedAnswerServer(answer, tls=tls) as server:
                result = run(server.url, "quillmar-service-info", env=server.env)
                self.assertEqual(1, result.status, result.stdout)
                self.assertIn('Get "%s/v1/info/": ' % server.url, result.stdout)
                self.assertNotIn("9.9.9", result.stdout)


class WithoutLibcurlTest(unittest.TestCase):
    def test_an_https_call_is_traced_before_libcurl_fails_to_load(self):
        url = "https://127.0.0.1:%d" % service.free_port()
        call = "%s/v1/%s/update/x/" % (url, SPACE)
        with tempfile.TemporaryDirectory() as libs:
            open(os.path.join(libs, "libcurl.so.4"), "wb").close()  # found first, and no library
            result = run(url, "quillmar-show", "x", env={"CF_TRACE": "true", "LD_LIBRARY_PATH": libs})
        self.assertEqual(1, result.status, result.stdout)
        self.assertRegex(result.stdout, re.compile(
            r"\ncurl -s -L -X GET (-H '[^']*' ?)+ " + re.escape(call) + r"\n\n"
            r"REQUEST: \[[^\]]+\]\n"
            r"GET /v1/" + SPACE + r"/update/x/ HTTP/1\.1\r\nHost: 127\.0\.0\.1:\d+\r\n(?:[^\r\n]+\r\n)+\r\n\n\n"
            r"FAILED\n"
            r'Get "' + re.escape(call) + r'": cannot load libcurl\.so\.4 '))
        self.assertNotIn("RESPONSE", result.stdout)


class StartupCostTest(unittest.TestCase):
    """libcurl is loaded by the first https call, never before and never for plain http."""

    def loaded_libraries(self, args, env=None):
        with tempfile.TemporaryDirectory() as tmp:
            extra = {"LD_DEBUG": "libs", "LD_DEBUG_OUTPUT": os.path.join(tmp, "ld")}
            extra.update(env or {})
            result = harness.run_plugin(args, env=extra)
            text = ""
            for name in os.listdir(tmp):
                with open(os.path.join(tmp, name), encoding="utf-8", errors="replace") as f:
                    text += f.read()
        return result, text

    def test_only_an_https_call_loads_libcurl(self):
        with service.FakeService() as svc, service.FakeService(tls=True) as secure:
            rows = [
                (["SendMetadata"], {}, False),
                (["quillmar-show"], {}, False),  # a missing argument ends before any call
                (["CLI-MESSAGE-UNINSTALL"], {}, False),
                (["quillmar-service-info", "--service-endpoint", svc.url], {}, False),
                (["quillmar-service-info", "--service-endpoint", secure.url], {"SSL_CERT_FILE": secure.ca_file}, True),
            ]
            for args, env, loads in rows:
                with self.subTest(args=args):
                    result, text = self.loaded_libraries(args, env)
                    self.assertEqual(0 if args[0] != "quillmar-show" else 1, result.status, result.stdout)
                    self.assertIn("libc.so", text)  # the loader did report
                    self.assertEqual(loads, "libcurl.so.4" in text, result.stdout)


if __name__ == "__main__":
    unittest.main()
