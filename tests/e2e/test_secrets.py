"""Secrets stay out of sight and others' names cannot drive the terminal: the built
plug-in under the Go host, against the simulated service over http and https.

A password typed into the service endpoint (flag or CF_QUILLMAR_ENDPOINT) is shown as
"***" wherever the address is shown; the access token a service echoes is shown as
"[PRIVATE DATA HIDDEN]" in errors and in both traces; the platform's org, space and
user names and the host's error texts are shown in their visible form."""

import os
import re
import tempfile
import unittest

import commands_fixture as fx
import harness
import service
from test_visible_text import CLEAR, HOSTILE, HOSTILE_SHOWN, TITLE, raw_controls

PASSWORD = "pw-s3cret"
CREDENTIALS = "eyJhbGciOiJSUzI1NiJ9.c2VjcmV0LXBheWxvYWQ.c2lnbmF0dXJl"
TOKEN = "bearer " + CREDENTIALS
HIDDEN = "[PRIVATE DATA HIDDEN]"
SPACE = fx.SPACE_GUID


def with_password(url, user="alice"):
    """"http://127.0.0.1:P" with a user and the password in its authority."""
    scheme, rest = url.split("://", 1)
    return "%s://%s:%s@%s" % (scheme, user, PASSWORD, rest)


def as_shown(url, user="alice"):
    scheme, rest = url.split("://", 1)
    return "%s://%s:***@%s" % (scheme, user, rest)


def run_with_endpoint(way, endpoint, *args, env=None, **kwargs):
    """Runs a command with the endpoint given by flag or by the variable."""
    environment = dict(env or {})
    words = list(args)
    if way == "flag":
        words += ["-service-endpoint", endpoint]
    else:
        environment["CF_QUILLMAR_ENDPOINT"] = endpoint
    return harness.run_plugin(words, env=environment, **kwargs)


def run_traced_to_file(run, *args, env=None, **kwargs):
    """`run` with CF_TRACE naming a file; returns the run and the file's text."""
    with tempfile.TemporaryDirectory() as tmp:
        trace_file = os.path.join(tmp, "trace.txt")
        result = run(*args, env=dict(env or {}, CF_TRACE=trace_file), **kwargs)
        with open(trace_file, encoding="utf-8", newline="") as f:
            return result, f.read()


WAYS = ("flag", "variable")


class PasswordInTheEndpointTest(fx.BothTransportsTestCase):
    def test_a_refused_connection_and_the_curl_line_show_stars(self):
        port = service.free_port()
        for scheme in ("http", "https"):
            endpoint = "%s://127.0.0.1:%d" % (scheme, port)
            # Only a password is hidden: a user without one is shown as typed.
            rows = [(with_password(endpoint), as_shown(endpoint)),
                    (endpoint.replace("://", "://alice@"), endpoint.replace("://", "://alice@"))]
            for typed, shown in rows:
                call = "%s/v1/%s/update/x/" % (shown, SPACE)
                for way in WAYS:
                    with self.subTest(endpoint=typed, way=way):
                        run = run_with_endpoint(way, typed, "quillmar-show", "x", env={"CF_TRACE": "true"})
                        self.assertEqual(1, run.status, run.stdout)
                        self.assertIn("-H 'Accept-Language: en'  %s\n\nREQUEST: [" % call, run.stdout)
                        self.assertIn('FAILED\nGet "%s": ' % call, run.stdout)
                        self.assertNowhere(PASSWORD, run)

    def test_an_error_answer_names_the_endpoint_with_stars_and_the_request_is_unchanged(self):
        for svc, env in self.services():
            for way in WAYS:
                with self.subTest(url=svc.url, way=way):
                    svc.clear_log()
                    svc.force(method="GET", status=500, body="<html>down</html>")
                    run, trace = run_traced_to_file(run_with_endpoint, way, with_password(svc.url),
                                                    "quillmar-show", "x", env=env)
                    self.assertEqual(1, run.status, run.stdout)
                    self.assertIn("Unexpected response using service endpoint (%s), error code = 500, message = "
                                  "<html>down</html> (headers = " % as_shown(svc.url), run.stdout)
                    self.assertIn(" %s/v1/%s/update/x/\n\nREQUEST: [" % (as_shown(svc.url), SPACE), trace)
                    self.assertNowhere(PASSWORD, run, trace)
                    [request] = svc.requests()
                    self.assertEqual("/v1/%s/update/x/" % SPACE, request["raw_path"])
                    self.assertEqual(fx.TOKEN, service.header(request, "Authorization"))

    def test_redirect_errors_show_stars_in_every_url_they_quote(self):
        there = "/v1/%s/update/there/" % SPACE
        for svc, env in self.services():
            rows = [
                # A relative Location keeps the endpoint's password; the next call fails.
                ([dict(path="/v1/%s/update/x/" % SPACE, redirect=there), dict(path=there, drop=True)],
                 'Get "%s%s": ' % (as_shown(svc.url), there)),
                # A Location with a password of its own, to the tenth redirect.
                ([dict(times=10, redirect=with_password(svc.url, "bob") + there)],
                 'Get "%s%s": stopped after 10 redirects\n' % (as_shown(svc.url, "bob"), there)),
                ([dict(redirect="http://bob:%s@h%%zz/" % PASSWORD)],
                 'Get "%s/v1/%s/update/x/": failed to parse Location header "http://bob:***@h%%zz/": '
                 'parse http://bob:***@h%%zz/: hexadecimal escape in host\n' % (as_shown(svc.url), SPACE)),
            ]
            for rules, error in rows:
                for way in WAYS:
                    with self.subTest(url=svc.url, way=way, error=error):
                        svc.clear_forced()
                        for rule in rules:
                            svc.force(method="GET", **rule)
                        run = run_with_endpoint(way, with_password(svc.url), "quillmar-show", "x",
                                                env=dict(env, CF_TRACE="true"))
                        self.assertEqual(1, run.status, run.stdout)
                        self.assertIn("FAILED\n" + error, run.stdout)
                        self.assertNowhere(PASSWORD, run)

    def test_endpoints_that_are_refused_before_any_call_show_stars(self):
        rows = [
            ("variable", "http://alice:%s@h%%zz" % PASSWORD,
             "Error getting service endpoint: parse http://alice:***@h%zz: hexadecimal escape in host\n"),
            ("variable", "ftp://alice:%s@host" % PASSWORD,
             "Error getting service endpoint: Invalid URL: ftp://alice:***@host\n"),
            ("flag", "http://alice:%s@h%%zz" % PASSWORD,
             "Error creating request: parse http://alice:***@h%%zz/v1/%s/update/x/: hexadecimal escape in host\n"
             % SPACE),
            ("flag", "ftp://alice:%s@host" % PASSWORD,
             'Get "ftp://alice:***@host/v1/%s/update/x/": unsupported protocol scheme "ftp"\n' % SPACE),
        ]
        for way, endpoint, error in rows:
            with self.subTest(way=way, endpoint=endpoint):
                run = run_with_endpoint(way, endpoint, "quillmar-show", "x", env={"CF_TRACE": "true"})
                self.assertEqual(1, run.status, run.stdout)
                self.assertIn(error, run.stdout)
                self.assertNowhere(PASSWORD, run)

    def test_service_info_and_the_flag_listing_show_stars(self):
        for svc, env in self.services():
            for way in WAYS:
                with self.subTest(url=svc.url, way=way):
                    run = run_with_endpoint(way, with_password(svc.url), "quillmar-service-info", env=env)
                    self.assertEqual(0, run.status, run.stdout)
                    self.assertIn("\nservice endpoint: %s\n" % as_shown(svc.url), run.stdout)
                    self.assertNowhere(PASSWORD, run)
        endpoint = with_password(self.plain.url)
        listed = '  -service-endpoint="%s": override $CF_QUILLMAR_ENDPOINT' % as_shown(self.plain.url)
        for args in (["quillmar-list", "-pd"], ["quillmar-list", "-no-such-flag"]):
            with self.subTest(args=args):
                run = run_with_endpoint("variable", endpoint, *args)
                self.assertIn(listed, run.stdout + run.stderr)
                self.assertNowhere(PASSWORD, run)


def json_spelled(text, how):
    """`text` as the content of a JSON string: "as written", "escaped" (every character
    as \\uXXXX) or "first escaped" (only the first, in upper-case hex digits)."""
    if how == "escaped":
        return "".join("\\u%04x" % ord(c) for c in text)
    if how == "first escaped":
        return "\\u%04X" % ord(text[0]) + text[1:]
    return text


SPELLINGS = ("as written", "escaped", "first escaped")


class EchoTestCase(fx.BothTransportsTestCase):
    def assertNowhereInAnyCase(self, secret, run, *texts):
        """`secret` is in none of the outputs nor `texts`, in any letter case."""
        for where, text in [("stdout", run.stdout), ("stderr", run.stderr)] + list(enumerate(texts)):
            self.assertNotIn(secret.lower(), text.lower(), "%s:\n%s" % (where, text))


class EchoedTokenTest(EchoTestCase):
    """The host hands the plug-in a token (TOKEN unless a test says otherwise); services
    answer with it in their texts, as written or spelled with JSON escapes."""

    def run_show(self, svc, env=None, token=TOKEN, **kwargs):
        return harness.run_plugin(["quillmar-show", "x", "-service-endpoint", svc.url], env=env,
                                  host={"token": token}, **kwargs)

    def assertHiddenEverywhere(self, svc, env, rules, expected, traced, token=TOKEN, unseen=(CREDENTIALS,),
                               status=1):
        """Under the forced `rules`, a show ends with `status`, its output holds
        `expected` and both traces hold `traced` (where the placeholder stands), and none
        of the `unseen` texts (the secret, the spellings of the echo) appears anywhere;
        the request still carried the token."""
        for destination in ("stdout", "file"):
            with self.subTest(url=svc.url, trace=destination, token=token, expected=expected):
                svc.clear_log()
                svc.clear_forced()
                for rule in rules:
                    svc.force(**rule)
                if destination == "stdout":
                    run, trace = self.run_show(svc, dict(env, CF_TRACE="true"), token=token), ""
                    traces = run.stdout
                else:
                    run, trace = run_traced_to_file(self.run_show, svc, env=env, token=token)
                    traces = trace
                self.assertEqual(status, run.status, run.stdout)
                self.assertIn(expected, run.stdout)
                for text in traced:
                    self.assertIn(text, traces)
                for text in unseen:
                    self.assertNowhereInAnyCase(text, run, trace)
                self.assertEqual(token, service.header(svc.requests()[0], "Authorization"))

    def test_a_401_message_that_echoes_the_token(self):
        shown = "token %s is not valid; expected something other than %s" % (HIDDEN, HIDDEN)
        for how in SPELLINGS:
            echoed = (json_spelled(TOKEN, how), json_spelled(CREDENTIALS, how))
            body = '{"message": "token %s is not valid; expected something other than %s"}' % echoed
            rules = [dict(method="GET", status=401, body=body)]
            for svc, env in self.services():
                self.assertHiddenEverywhere(svc, env, rules, "FAILED\n" + shown + "\nMay need to perform 'cf login'\n",
                                            ['{"message": "%s"}\n\n' % shown], unseen=(CREDENTIALS,) + echoed)

    def test_an_error_body_that_is_not_the_record_is_quoted_with_an_escaped_echo_hidden(self):
        # Base64 credentials hold "/", which a JSON writer may send as "\/".
        slashed = "c2VjcmV0/cGF5bG9hZA=="
        rows = [("bearer " + slashed, slashed.replace("/", "\\/"))]
        rows += [(TOKEN, json_spelled(TOKEN, how)) for how in ("escaped", "first escaped")]
        rows += [(TOKEN, json_spelled(CREDENTIALS, how)) for how in ("escaped", "first escaped")]
        for token, echoed in rows:
            body = '{"message":401,"detail":"token %s"}' % echoed
            shown = '{"message":401,"detail":"token %s"}' % HIDDEN
            rules = [dict(method="GET", status=401, body=body)]
            secret = token[len("bearer "):]
            for svc, env in self.services():
                self.assertHiddenEverywhere(
                    svc, env, rules, "FAILED\nUnexpected response using service endpoint (%s), error code = 401, "
                                     "message = %s (headers = " % (svc.url, shown),
                    ["\r\n\r\n%s\n\n" % shown], token=token, unseen=(secret, echoed))

    def test_the_trace_hides_an_escaped_echo_in_a_record_it_dumps(self):
        for how in ("escaped", "first escaped"):
            record = fx.finished_record()
            record["description"] = "issued for @TOKEN@"
            record["status_messages"] = ["@CREDENTIALS@"]
            echoed = (json_spelled(TOKEN, how), json_spelled(CREDENTIALS, how))
            body = fx.compact(record).replace("@TOKEN@", echoed[0]).replace("@CREDENTIALS@", echoed[1])
            dumped = fx.compact(record).replace("@TOKEN@", HIDDEN).replace("@CREDENTIALS@", HIDDEN)
            rules = [dict(method="GET", body=body)]
            for svc, env in self.services():
                self.assertHiddenEverywhere(svc, env, rules, "\ndescription: issued for %s\n" % HIDDEN,
                                            ["\r\n\r\n%s\n\n" % dumped], unseen=(CREDENTIALS,) + echoed, status=0)

    def test_a_header_named_after_the_token_is_hidden(self):
        # (the host's token, the header's name, the name shown, what must not be seen)
        rows = [
            # Its canonical form is the same text.
            ("bearer 8f3a9c2d1e0b4a7f", "X-8f3a9c2d1e0b4a7f", "X-" + HIDDEN, ("8f3a9c2d1e0b4a7f",)),
            # Its canonical form would spell the credentials in other letter cases.
            (TOKEN, "X-" + CREDENTIALS, "X-" + HIDDEN, (CREDENTIALS, "X-Eyjhbgcioi")),
            # Named after the credentials in another case than the host's: hidden as it
            # came, it is no HTTP token any more, whose canonical form keeps its case.
            (TOKEN, "x-" + CREDENTIALS.upper(), "x-" + HIDDEN, (CREDENTIALS, "X-Eyjhbgcioi")),
        ]
        for token, name, shown, unseen in rows:
            rules = [dict(method="GET", status=500, body="<p>down</p>", headers=[[name, "1"]])]
            for svc, env in self.services():
                self.assertHiddenEverywhere(
                    svc, env, rules, "FAILED\nUnexpected response using service endpoint (%s), error code = 500, "
                                     "message = <p>down</p> (headers = Server: FakeDeploymentService/1.0; %s: 1; "
                                     % (svc.url, shown), ["\r\n%s: 1\r\n" % shown], token=token, unseen=unseen)

    def test_a_header_name_that_is_no_http_token_is_refused_on_both_transports(self):
        # A name with a blank in it (the whole token) is no header at all.
        rules = [dict(method="GET", status=500, body="<p>down</p>", headers=[[TOKEN, "1"]])]
        for svc, env in self.services():
            self.assertHiddenEverywhere(
                svc, env, rules, 'FAILED\nGet "%s/v1/%s/update/x/": malformed HTTP response '
                                 '"HTTP/1.1 500 Internal Server Error": bad field\n' % (svc.url, SPACE), [])

    def test_an_echo_of_a_token_with_blanks_around_it_is_hidden(self):
        # A server strips the blanks before it reads the credentials: it echoes them bare.
        secret = "SECRET-tok-8f3a9c"
        record = fx.finished_record()
        record["description"] = "issued for " + secret
        cases = [
            ([dict(method="GET", json=record)], "\ndescription: issued for %s\n" % HIDDEN,
             '"description": "issued for %s"' % HIDDEN, 0),
            ([dict(method="GET", status=401, json={"message": "token %s refused" % secret})],
             "FAILED\ntoken %s refused\nMay need to perform 'cf login'\n" % HIDDEN,
             '{"message": "token %s refused"}' % HIDDEN, 1),
        ]
        for token in ("bearer %s " % secret, "bearer\t" + secret):
            for rules, expected, traced, status in cases:
                for svc, env in self.services():
                    self.assertHiddenEverywhere(svc, env, rules, expected, [traced], token=token, unseen=(secret,),
                                                status=status)

    def test_a_www_authenticate_header_and_a_body_that_hold_the_token(self):
        challenge = 'Bearer realm="svc", error="invalid_token", token="%s"' % CREDENTIALS
        challenge_shown = 'Bearer realm="svc", error="invalid_token", token="%s"' % HIDDEN
        rules = [dict(method="GET", status=401, body="<p>refused %s</p>" % TOKEN,
                      headers=[["WWW-Authenticate", challenge]])]
        for svc, env in self.services():
            self.assertHiddenEverywhere(
                svc, env, rules, "Unexpected response using service endpoint (%s), error code = 401, message = "
                          "<p>refused %s</p> (headers = Server: FakeDeploymentService/1.0; Www-Authenticate: %s; "
                          % (svc.url, HIDDEN, challenge_shown),
                ["Www-Authenticate: %s\r\n" % challenge_shown, "\r\n\r\n<p>refused %s</p>\n\n" % HIDDEN])

    def test_a_location_that_echoes_the_token(self):
        there = "/v1/%s/update/x/?token=%s" % (SPACE, CREDENTIALS)
        rules = [dict(method="GET", times=10, redirect=there)]
        for svc, env in self.services():
            self.assertHiddenEverywhere(
                svc, env, rules, 'Get "/v1/%s/update/x/?token=%s": stopped after 10 redirects\n' % (SPACE, HIDDEN), [])

    def test_a_reason_phrase_that_echoes_the_token(self):
        answer = b"HTTP/1.1 401 token " + TOKEN.encode() + b" refused\r\nContent-Length: 2\r\n\r\n{}"
        for tls in (False, True):
            with self.subTest(tls=tls), service.CannedAnswerServer(answer, tls=tls) as server:
                run = harness.run_plugin(["quillmar-show", "x", "-service-endpoint", server.url],
                                         env=dict(server.env, CF_TRACE="true"), host={"token": TOKEN})
                self.assertEqual(1, run.status, run.stdout)
                self.assertIn("HTTP/1.1 401 token %s refused\r\n" % HIDDEN, run.stdout)
                self.assertNowhere(CREDENTIALS, run)


class TokenAcrossACutTest(EchoTestCase):
    """An error quotes only the first 200 bytes of a malformed status line: the token is
    hidden in the whole line before it is cut, so a token that the cut crosses is left out
    whole instead of showing its first part, however the answer is written and carried."""

    QUOTED_BYTES = 200

    def test_a_malformed_status_line_with_the_token_across_its_200th_byte(self):
        for token in ("bearer SECRET-tok-8f3a9c", TOKEN):
            secret = token[len("bearer "):]
            # How many of the secret's characters stand before the cut: from one to all of
            # them, then a few bytes after it as well.
            for before_cut in (1, len(secret) // 2, len(secret) - 1, len(secret), len(secret) + 5):
                start = self.QUOTED_BYTES - before_cut
                head = "HTTP/1.1 2000 " + "x" * (start - len("HTTP/1.1 2000 "))
                line = head + secret + " refused"
                end = start + len(secret)
                quoted = head + (HIDDEN + line[end:self.QUOTED_BYTES] if end <= self.QUOTED_BYTES else "")
                answer = (line + "\r\nContent-Length: 0\r\n\r\n").encode("ascii")
                for tls in (False, True):
                    for pieces in (None, service.SPLIT_PIECES):
                        with self.subTest(token=token, before_cut=before_cut, tls=tls, split=pieces is not None), \
                                service.CannedAnswerServer(answer, tls=tls, pieces=pieces) as server:
                            run = harness.run_plugin(["quillmar-show", "x", "-service-endpoint", server.url],
                                                     env=server.env, host={"token": token})
                            self.assertEqual(1, run.status, run.stdout)
                            self.assertTrue(run.stdout.endswith(
                                'FAILED\nGet "%s/v1/%s/update/x/": malformed HTTP response "%s": bad status\n'
                                % (server.url, SPACE, quoted)), run.stdout)


class TokenInChangedTextsTest(EchoTestCase):
    """The plug-in lower-cases the service's status and back-end type before it shows
    them, and a service may echo the token in any letter case: the token is looked for
    in the text as shown, its letters in any case, so a word that spells it only once
    lower-cased, or in another case than the host's, is hidden too."""

    DEP_ID = "5e1f000000000000000000cc"
    MIXED = "SECRET-tok-8f3a9c"
    # (the host's token, the echo as the answer's JSON text spells it)
    ECHOES = [
        ("bearer 8f3a9c2d1e0b4a7f-abcdef", "8F3A9C2D1E0B4A7F-ABCDEF"),
        ("bearer " + MIXED, MIXED),
        ("bearer " + MIXED, json_spelled(MIXED, "escaped")),
        ("bearer " + MIXED, json_spelled(MIXED.swapcase(), "first escaped")),
        (TOKEN, CREDENTIALS),
        (TOKEN, json_spelled(CREDENTIALS, "escaped")),
        (TOKEN, json_spelled(CREDENTIALS.swapcase(), "first escaped")),
    ]
    LANGUAGES = [("English", {}), ("French", {"LANG": "fr_FR.UTF-8"})]
    # (command line, the answer: "record" or "list", the lines shown (by language where
    # they differ), the exit status)
    ROWS = [
        (["quillmar-show", "x"], "record",
         ["start group: blue %s (0)" % HIDDEN, "successor group: green %s (2)" % HIDDEN, "status: " + HIDDEN], 0),
        (["quillmar-list"], "list",
         ["web   %s   %s   blue %s (0)   green %s (2)   complete   a.example.test,b.example.test"
          % (DEP_ID, HIDDEN, HIDDEN, HIDDEN)], 0),
        (["quillmar-check-status", "x"], "record", [HIDDEN], 0),
        (["quillmar-check-status", "x", "-s", "completed"], "record", [HIDDEN, "FAILED: " + HIDDEN], 1),
        (["quillmar-check-status", "x", "-s", "completed", "-w", "1ms"], "record", {
            "English": [HIDDEN, "Error waiting for deployment (x) in status (%s) to reach status (completed), "
                                "timeout of 1ms reached" % HIDDEN],
            "French": [HIDDEN, "Erreur lors de l'attente du passage du déploiement (x) du statut (%s) au statut "
                               "(completed), délai d'attente de 1ms atteint" % HIDDEN]}, 1),
    ]

    def answers(self, echo):
        """The record whose status and back-end type are `echo`, as show and list get it."""
        record = fx.finished_record(self.DEP_ID)
        record["status"] = "@ECHO@"
        record["backends"]["type"] = "@ECHO@"
        body = fx.compact(record).replace("@ECHO@", echo)
        return {"record": body, "list": '{"%s":%s}' % (self.DEP_ID, body)}

    def test_a_status_and_a_back_end_type_that_echo_the_token_in_any_case(self):
        for token, echo in self.ECHOES:
            secret = token[len("bearer "):]
            answers = self.answers(echo)
            for args, answer, lines, status in self.ROWS:
                for language, language_env in self.LANGUAGES:
                    expected = lines[language] if isinstance(lines, dict) else lines
                    for svc, env in self.services():
                        for destination in ("stdout", "file"):
                            with self.subTest(echo=echo, args=args, language=language, url=svc.url,
                                              trace=destination):
                                svc.clear_forced()
                                svc.force(method="GET", body=answers[answer])
                                words = args + ["-service-endpoint", svc.url]
                                environment = dict(env, **language_env)
                                if destination == "stdout":
                                    run = harness.run_plugin(words, env=dict(environment, CF_TRACE="true"),
                                                             host={"token": token})
                                    trace = ""
                                else:
                                    run, trace = run_traced_to_file(harness.run_plugin, words, env=environment,
                                                                    host={"token": token})
                                self.assertEqual(status, run.status, run.stdout)
                                # Table cells as one run of three blanks between them.
                                shown = [re.sub(" {3,}", "   ", line.rstrip()) for line in run.stdout.split("\n")]
                                for line in expected:
                                    self.assertIn(line, shown, run.stdout)
                                # The answer as the trace dumps it.
                                for field in ("status", "type"):
                                    self.assertIn('"%s":"%s"' % (field, HIDDEN), trace or run.stdout)
                                self.assertNowhereInAnyCase(secret, run, trace)
                                self.assertNowhereInAnyCase(echo, run, trace)


class RecordIdsAsReceivedTest(fx.BothTransportsTestCase):
    """A record is kept as the service sent it: an id that holds the token goes back to
    the service in a later request's path as it came, while every line shows it hidden."""

    def test_a_later_request_addresses_the_id_as_received(self):
        # (command, the calls the service receives after the lookup by label, "%s" the id)
        rows = [
            ("quillmar-advance", [("PUT", "/update/%s/action/step/")]),
            ("quillmar-rollback", [("PUT", "/update/%s/action/abort/"), ("GET", "/update/%s/")]),
        ]
        for command, calls in rows:
            for svc, env in self.services():
                for destination in ("stdout", "file"):
                    with self.subTest(url=svc.url, command=command, trace=destination):
                        label = "ids-%s-%s-%s" % (command, "https" if svc is self.secure else "http", destination)
                        dep_id = "dep-%s-%s" % (CREDENTIALS, label)
                        svc.seed(_id=dep_id, label=label, autotransition=False, current_phase=2, status="IN_PROGRESS")
                        svc.clear_log()
                        words = [command, label, "-service-endpoint", svc.url]
                        if destination == "stdout":
                            run = harness.run_plugin(words, env=dict(env, CF_TRACE="true"), host={"token": TOKEN})
                            trace = ""
                        else:
                            run, trace = run_traced_to_file(harness.run_plugin, words, env=env,
                                                            host={"token": TOKEN})
                        self.assertEqual(0, run.status, run.stdout)
                        expected = [("GET", "/v1/%s/update/%s/" % (SPACE, label))]
                        expected += [(method, "/v1/" + SPACE + path % dep_id) for method, path in calls]
                        self.assertEqual(expected, [(r["method"], r["raw_path"]) for r in svc.requests()])
                        self.assertNowhere(CREDENTIALS, run, trace)


class TokenInDecodedAnswersTest(fx.BothTransportsTestCase):
    """The token is looked for in the records as they are shown, once decoded: JSON
    escapes cannot spell it past the hiding; and a token too short to tell from ordinary
    text is not looked for at all, so answers read as they were written."""

    # Base64 credentials hold "/", which a JSON writer may send as "\/".
    SLASHED = "c2VjcmV0/cGF5bG9hZA+/c2lnbmF0dXJl"
    SLASHED_TOKEN = "bearer " + SLASHED
    SHORT_TOKEN = "bearer e"

    @staticmethod
    def escaped(text, upper=False):
        """`text` as a JSON string's content with every other character a \\u escape
        and every "/" as "\\/"."""
        form = "\\u%04X" if upper else "\\u%04x"
        return "".join("\\/" if c == "/" else form % ord(c) if i % 2 == 0 else c for i, c in enumerate(text))

    @staticmethod
    def body_with_escapes(record, spelled):
        """The record as JSON text with each marker of `spelled` replaced by its escaped text."""
        text = fx.compact(record)
        for marker, escaped_text in spelled.items():
            text = text.replace(marker, escaped_text)
        return text

    def run_plugin(self, svc, env, *args, token):
        return harness.run_plugin(list(args) + ["-service-endpoint", svc.url], env=env, host={"token": token})

    def test_an_escaped_echo_in_a_records_texts_is_hidden(self):
        dep_id = "5e1f000000000000000000aa"
        record = fx.finished_record(dep_id, label="@LABEL@")
        record["description"] = "issued for @CREDENTIALS@ only"
        record["routes"] = ["a.example.test", "@CREDENTIALS@"]
        record["group_B"]["label"] = "@CREDENTIALS@"
        record["status_messages"] = ["Rollout finished", "token @TOKEN@ expired"]
        spelled = {"@LABEL@": self.escaped(self.SLASHED_TOKEN), "@CREDENTIALS@": self.escaped(self.SLASHED, True),
                   "@TOKEN@": self.escaped(self.SLASHED_TOKEN, True)}
        show_body = self.body_with_escapes(record, spelled)
        self.assertNotIn(self.SLASHED, show_body)
        shown = fx.finished_record_lines(dep_id, HIDDEN)
        shown[1] = "description: issued for %s only" % HIDDEN
        shown[3] = "routes: a.example.test,%s" % HIDDEN
        shown[6] = "successor group: %s app (2)" % HIDDEN
        shown[-1] = "token %s expired" % HIDDEN
        list_body = '{"%s":%s}' % (dep_id, show_body)
        for svc, env in self.services():
            svc.clear_forced()
            svc.force(method="GET", path="/v1/%s/update/x/" % SPACE, body=show_body)
            svc.force(method="GET", path="/v1/%s/update/" % SPACE, body=list_body)
            with self.subTest(url=svc.url, command="show"):
                run = self.run_plugin(svc, env, "quillmar-show", "x", token=self.SLASHED_TOKEN)
                opening = [fx.banner("show"), "Showing status for deployment x / space %s..." % SPACE, "OK", ""]
                self.assertEqual((0, opening + shown + [""]), (run.status, run.stdout.split("\n")), run.stdout)
                self.assertNowhere(self.SLASHED, run)
            with self.subTest(url=svc.url, command="list"):
                run = self.run_plugin(svc, env, "quillmar-list", token=self.SLASHED_TOKEN)
                self.assertEqual(0, run.status, run.stdout)
                [row] = [line for line in run.stdout.split("\n") if dep_id in line]
                self.assertTrue(row.startswith(HIDDEN + "   " + dep_id), row)
                self.assertIn("%s app (2)" % HIDDEN, row)
                self.assertTrue(row.rstrip().endswith("a.example.test," + HIDDEN), row)
                self.assertNowhere(self.SLASHED, run)

    def test_an_escaped_echo_in_a_401_message_is_hidden(self):
        body = '{"message":"token %s is not valid; expected anything but %s"}' % (
            self.escaped(self.SLASHED_TOKEN), self.escaped(self.SLASHED, True))
        for svc, env in self.services():
            with self.subTest(url=svc.url):
                svc.clear_forced()
                svc.force(method="GET", status=401, body=body)
                run = self.run_plugin(svc, dict(env, CF_TRACE="true"), "quillmar-show", "x", token=self.SLASHED_TOKEN)
                self.assertEqual(1, run.status, run.stdout)
                self.assertTrue(run.stdout.endswith(
                    "FAILED\ntoken %s is not valid; expected anything but %s\nMay need to perform 'cf login'\n"
                    % (HIDDEN, HIDDEN)), run.stdout)
                self.assertNowhere(self.SLASHED, run)

    def assertSameAsWithALongToken(self, run_with, check, steady=lambda text: text):
        """Runs `run_with(token)` with the short token and with a long one: the same
        status and output (as `steady` gives it: without what differs from run to run),
        which `check` finds right."""
        long_run = run_with(TOKEN)
        check(long_run)
        short_run = run_with(self.SHORT_TOKEN)
        self.assertEqual((long_run.status, steady(long_run.stdout), long_run.stderr),
                         (short_run.status, steady(short_run.stdout), short_run.stderr))
        self.assertNotIn(HIDDEN, short_run.stdout)

    def test_a_short_token_leaves_answers_and_errors_as_they_are(self):
        dep_id = "5e1f000000000000000000ee"
        record = fx.finished_record(dep_id, label="every-tree")
        record["description"] = "bearer e: ee"
        for svc, env in self.services():
            svc.clear_forced()
            svc.force(method="GET", path="/v1/%s/update/web/" % SPACE, json=record, times=2)
            svc.force(method="GET", path="/v1/%s/update/" % SPACE, json={dep_id: record}, times=2)

            def shown_in_full(run):
                self.assertEqual(0, run.status, run.stdout)
                self.assertIn("\n".join(["OK", "", "label: every-tree", "description: bearer e: ee", ""]), run.stdout)

            def listed(run):
                self.assertEqual(0, run.status, run.stdout)
                self.assertIn("\nevery-tree   %s   completed" % dep_id, run.stdout)

            rows = [("show", lambda token: self.run_plugin(svc, env, "quillmar-show", "web", token=token),
                     shown_in_full),
                    ("list", lambda token: self.run_plugin(svc, env, "quillmar-list", token=token), listed)]
            for command, run_with, check in rows:
                with self.subTest(url=svc.url, command=command):
                    svc.clear_log()
                    self.assertSameAsWithALongToken(run_with, check)
                    self.assertEqual([TOKEN, self.SHORT_TOKEN],
                                     [service.header(r, "Authorization") for r in svc.requests()])

    def test_a_short_token_leaves_a_refused_connections_error_as_it_is(self):
        port = service.free_port()
        for scheme in ("http", "https"):
            endpoint = "%s://127.0.0.1:%d" % (scheme, port)

            def run_with(token):
                return harness.run_plugin(["quillmar-show", "web", "-service-endpoint", endpoint],
                                          host={"token": token})

            def refused(run):
                self.assertEqual(1, run.status, run.stdout)
                self.assertIn('FAILED\nGet "%s/v1/%s/update/web/": ' % (endpoint, SPACE), run.stdout)

            with self.subTest(scheme=scheme):
                # libcurl says how long it tried.
                self.assertSameAsWithALongToken(run_with, refused,
                                                lambda text: re.sub(r" after \d+ ms: ", " after N ms: ", text))


class TokenTypedByTheUserTest(unittest.TestCase):
    """A token pasted into a flag's value by mistake is quoted back in the flag's error,
    on standard output and on standard error (where the flag listing goes): hidden on
    both, as every text the plug-in shows, also where the plug-in changes its case."""

    SECRET = "8f3a9c2d1e0b4a7f-abcdef"

    def test_a_flag_error_that_quotes_the_token(self):
        for flag in ("-timeout", "-wait"):
            for value in (self.SECRET, "bearer " + self.SECRET):
                with self.subTest(flag=flag, value=value):
                    args = ["quillmar-check-status", "web", flag, value, "-service-endpoint", "http://127.0.0.1:1"]
                    run = harness.run_plugin(args, host={"token": "bearer " + self.SECRET})
                    self.assertEqual(1, run.status, run.stdout)
                    self.assertIn(HIDDEN, run.stdout)
                    self.assertNotIn(self.SECRET, run.stdout + run.stderr)


    def test_an_endpoint_whose_scheme_is_the_token(self):
        # An address's scheme is read in lower case, and the error names it so.
        secret = "SECRET-tok-8f3a9c"
        endpoint = secret + "://127.0.0.1:1"
        url = "%s://127.0.0.1:1/v1/%s/update/x/" % (HIDDEN, SPACE)
        args = ["quillmar-show", "x", "-service-endpoint", endpoint]
        host = {"token": "bearer " + secret}
        for destination in ("stdout", "file"):
            with self.subTest(trace=destination):
                if destination == "stdout":
                    run, trace = harness.run_plugin(args, env={"CF_TRACE": "true"}, host=host), ""
                else:
                    run, trace = run_traced_to_file(harness.run_plugin, args, host=host)
                self.assertEqual(1, run.status, run.stdout)
                self.assertIn('FAILED\nGet "%s": unsupported protocol scheme "%s"\n' % (url, HIDDEN), run.stdout)
                self.assertIn("-H 'Accept-Language: en'  %s\n\nREQUEST: [" % url, trace or run.stdout)
                for text in (run.stdout, run.stderr, trace):
                    self.assertNotIn(secret.lower(), text.lower())


    def test_an_endpoint_whose_host_holds_the_token_where_libcurl_cuts_its_message(self):
        # libcurl writes its error in a buffer of 256 bytes: "Could not resolve host: "
        # and the host, cut at its 255th byte, here within the token. The plug-in cannot
        # hide the token before that cut: it leaves out what could begin the token.
        secret = "SECRET-tok-8f3a9c"
        shown_before = len("Could not resolve host: ")
        for before_cut in (1, 8, len(secret) - 1):
            labels = 255 - before_cut - shown_before - 1
            filler = ".".join("a" * 63 for _ in range(labels // 64)) + "." + "a" * (labels % 64)
            host = filler + "." + secret + ".invalid"
            with self.subTest(before_cut=before_cut):
                run = harness.run_plugin(["quillmar-show", "x", "-service-endpoint", "https://" + host],
                                         host={"token": "bearer " + secret})
                self.assertEqual(1, run.status, run.stdout)
                url = "https://%s.%s.invalid/v1/%s/update/x/" % (filler, HIDDEN, SPACE)
                self.assertTrue(run.stdout.endswith('FAILED\nGet "%s": Could not resolve host: %s.\n' % (url, filler)),
                                run.stdout[-400:])
                self.assertNotIn(secret[:before_cut].lower() + "\n", run.stdout.lower())


class PlatformNamesTest(fx.CommandTestCase):
    """Org, user and space names come from the platform, where others write them."""

    def test_the_banner_shows_the_names_in_their_visible_form(self):
        config = {"SpaceFields": {"Guid": SPACE, "Name": "dev" + HOSTILE + "\nspace"}}
        host = {"org": "org" + TITLE + "\tone", "user": "user" + CLEAR}
        names = ("org\\x1b]0;title\\a\\tone", "dev" + HOSTILE_SHOWN + "\\nspace", "user\\x1b[2J")
        for colours in (False, True):
            with self.subTest(colours=colours):
                run = self.run_plugin("quillmar-list", config=config, host=host,
                                      env={"CF_COLOR": "true"} if colours else None)
                self.assertEqual(0, run.status, run.stdout)
                entity = (lambda name: fx.bold(36, name)) if colours else (lambda name: name)
                self.assertEqual("Performing quillmar-list command in org %s / space %s as %s..." %
                                 tuple(entity(name) for name in names), run.stdout.split("\n")[0])
                self.assertEqual([], raw_controls(run.stdout, colours), run.stdout)

    def test_the_hosts_token_error_is_shown_in_its_visible_form(self):
        run = self.run_plugin("quillmar-list", host={"token-error": "session expired" + HOSTILE + "\nlog in again"})
        self.assertEqual((1, "session expired" + HOSTILE_SHOWN + "\nlog in again\n\n"), (run.status, run.stdout))
        self.assertEqual([], self.service_requests())


class PasswordInAnAddressThatDoesNotParseTest(unittest.TestCase):
    """A password holding what ends an authority ("/", "?" or "#"), or an endpoint
    without a scheme, leaves an address that does not parse with an authority: it is
    shown as "***" from the user name's ":" to the last "@", and so is what an error
    quotes of it. No service is reached."""

    maxDiff = None
    TAIL = "s3cret"

    def test_errors_and_the_curl_line_show_stars(self):
        host = "127.0.0.1:%d" % service.free_port()
        call = "/v1/%s/update/x/" % SPACE
        creating = "Error creating request: parse http://alice:***@%s%s: " % (host, call)
        rows = [("http://alice:pw%s%s@%s" % (separator, self.TAIL, host), {
            "variable": creating + 'invalid port "***" after host\n',
            "flag": creating + 'invalid port "***" after host\n'}) for separator in "/?#"]
        rows += [
            # A bad escape within the password: the reason's quote of it is hidden too.
            ("http://alice:pw/%%4%s@%s" % (self.TAIL, host), {
                "variable": 'Error getting service endpoint: parse http://alice:***@%s: invalid URL escape "***"\n'
                            % host,
                "flag": creating + 'invalid URL escape "***"\n'}),
            ("alice:pw-%s@%s" % (self.TAIL, host), {
                "variable": "Error getting service endpoint: Invalid URL: alice:***@%s\n" % host,
                "flag": 'FAILED\nGet "alice:***@%s%s": unsupported protocol scheme "alice"\n' % (host, call)}),
        ]
        for typed, errors in rows:
            for way in WAYS:
                with self.subTest(endpoint=typed, way=way):
                    run = run_with_endpoint(way, typed, "quillmar-show", "x")
                    self.assertEqual(1, run.status, run.stdout)
                    self.assertIn(errors[way], run.stdout)
                    self.assertNotIn(self.TAIL, run.stdout + run.stderr)

        typed = "alice:pw-%s@%s" % (self.TAIL, host)
        run = run_with_endpoint("flag", typed, "quillmar-show", "x", env={"CF_TRACE": "true"})
        self.assertEqual(1, run.status, run.stdout)
        self.assertIn("-H 'Accept-Language: en'  alice:***@%s%s\n\nREQUEST: [" % (host, call), run.stdout)
        # The request is never sent, so it has no wire form to dump: its target would
        # be the password and host typed after the scheme-like user name.
        self.assertIn(']\nunsupported protocol scheme "alice"\n\n', run.stdout)
        self.assertNotIn(self.TAIL, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
