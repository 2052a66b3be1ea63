"""Texts that others wrote (a deployment's fields, the service's messages and error
bodies) and the user's own words (arguments, flag values, the environment, the host's
API endpoint) cannot drive the terminal: the built plug-in under the Go host, against
the simulated service, writes what a terminal would act on as visible escapes, while
its own colours and the line breaks of free texts stay."""

import base64
import os
import re
import tempfile
import unittest

import commands_fixture as fx

ESC, BEL = "\x1b", "\x07"
# A window title, a clipboard write, a screen clear, a C1 CSI, a right-to-left override.
TITLE = ESC + "]0;title" + BEL
CLIPBOARD = ESC + "]52;c;aGk=" + BEL
CLEAR = ESC + "[2J"
CSI_C1 = "\u009b"
RLO = "\u202e"
HOSTILE = TITLE + CLIPBOARD + CLEAR + CSI_C1 + RLO
HOSTILE_SHOWN = r"\x1b]0;title\a\x1b]52;c;aGk=\a\x1b[2J\u009b\u202e"

LABEL = "shop" + HOSTILE + "\nnext"
LABEL_SHOWN = "shop" + HOSTILE_SHOWN + r"\nnext"
DESCRIPTION = "first line" + HOSTILE + "\r\nsecond\tline\r"
DESCRIPTION_SHOWN = "first line" + HOSTILE_SHOWN + "\r\nsecond\tline\\r"
DEP_ID = "5e1f00000000000000000e01"
# A script may pass what a branch name holds as an argument or value; no "=" (a flag's
# name ends there) and no "." (the default endpoint is cut at the API endpoint's first).
USER_TEXT = TITLE + CLEAR + CSI_C1 + RLO
USER_TEXT_SHOWN = r"\x1b]0;title\a\x1b[2J\u009b\u202e"

# The plug-in's own colours: the only escape sequences allowed on a coloured terminal.
OWN_COLOUR = re.compile(r"\x1b\[(?:1;3[1-8]|0)m")
# Characters a terminal may act on; a newline, a tab and a CR ending a line are fine.
RAW_CONTROL = re.compile("[\x00-\x08\x0b-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069\ufffd]")


def raw_controls(text, colours=False):
    """What of `text` a terminal could take as a command (U+FFFD: a byte that is not UTF-8)."""
    if colours:
        text = OWN_COLOUR.sub("", text)
    return RAW_CONTROL.findall(text.replace("\r\n", "\n"))


class VisibleTextTest(fx.CommandTestCase):
    def seed_hostile(self, **extra):
        fields = dict(_id=DEP_ID, label=LABEL, description=DESCRIPTION, group_A="blue" + CLEAR,
                      group_B="green", routes=["a.example.test" + TITLE, "b.example.test"],
                      status_messages=["Scaled" + HOSTILE + "\nto 50%", "done"], phases=fx.FINISHED_PHASES,
                      current_phase=4, status="COMPLETED")
        fields.update(extra)
        return self.seed(**fields)

    def assertNoRawControls(self, run, colours=False):
        self.assertEqual([], raw_controls(run.stdout, colours), run.stdout)

    def test_show_prints_the_record_with_visible_escapes(self):
        self.seed_hostile()
        for colours in (False, True):
            with self.subTest(colours=colours):
                run = self.run_plugin("quillmar-show", DEP_ID, env={"CF_COLOR": "true"} if colours else None)
                self.assertEqual(0, run.status, run.stdout)
                self.assertNoRawControls(run, colours)
                header = (lambda label: fx.bold(38, label)) if colours else (lambda label: label)
                entity = (lambda name: fx.bold(36, name)) if colours else (lambda name: name)
                lines = run.stdout.split("\n")
                for line in (
                        header("label:") + " " + LABEL_SHOWN,
                        header("description:") + " first line" + HOSTILE_SHOWN + "\r",
                        "second\tline\\r",
                        header("routes:") + r" a.example.test\x1b]0;title\a,b.example.test",
                        header("start group:") + " " + entity(r"blue\x1b[2J") + " app (0)",
                        "Scaled" + HOSTILE_SHOWN,
                        "to 50%",
                ):
                    self.assertIn(line, lines)

    def test_list_keeps_one_row_per_deployment_and_quiet_ids_on_one_line(self):
        self.seed_hostile()
        hostile_id = "dep" + CLEAR + "\n2"
        self.seed(_id=hostile_id, label="plain", group_A="blue", group_B="green")
        run = self.run_plugin("quillmar-list")
        self.assertEqual(0, run.status, run.stdout)
        self.assertNoRawControls(run)
        lines = run.stdout.split("\n")
        # Banner, "OK", an empty line, the header, two rows, the end.
        self.assertEqual(7, len(lines), run.stdout)
        [row] = [line for line in lines if line.startswith(LABEL_SHOWN + "   ")]
        self.assertIn(r"   blue\x1b[2J app (0)   ", row)
        self.assertTrue(row.endswith(r"   a.example.test\x1b]0;title\a,b.example.test   "), row)
        self.assertTrue(any(line.startswith("plain") and r"dep\x1b[2J\n2" in line for line in lines), run.stdout)

        quiet = self.run_plugin("quillmar-list", "-q")
        self.assertEqual(0, quiet.status, quiet.stdout)
        self.assertNoRawControls(quiet)
        self.assertEqual(sorted([DEP_ID, r"dep\x1b[2J\n2", ""]), sorted(quiet.stdout.split("\n")))

    def test_check_status_shows_a_hostile_status_word_as_escapes(self):
        self.seed_hostile(status="PAUSED" + TITLE)
        run = self.run_plugin("quillmar-check-status", DEP_ID, "-s", "completed")
        self.assertRun(run, 1, [fx.banner("check-status"), r"paused\x1b]0;title\a",
                                r"FAILED: paused\x1b]0;title\a", ""])

    def test_service_errors_are_shown_as_escapes_wherever_they_are_printed(self):
        message = "Deployment " + HOSTILE + " not found\nask " + RLO + "support"
        shown = "Deployment " + HOSTILE_SHOWN + " not found\nask \\u202esupport"
        self.svc.force(method="GET", status=404, json={"message": message})
        run = self.run_plugin("quillmar-show", "nope")
        opening = "Showing status for deployment nope / space %s..." % fx.SPACE_GUID
        self.assertRun(run, 1, [fx.banner("show"), opening, "FAILED"] + shown.split("\n") + [""])

        # An error body that is not the service's record, quoted with a header and a stray CSI byte.
        body = b"<p>\x9b" + b"2J" + HOSTILE.encode("utf-8") + b"</p>\r\nline\r"
        self.svc.force(method="GET", status=500, body_base64=base64.b64encode(body).decode("ascii"),
                       headers=[["X-Note", "a\tb"]])
        run = self.run_plugin("quillmar-check-phase", "x")
        self.assertEqual(1, run.status, run.stdout)
        self.assertNoRawControls(run)
        self.assertIn("error code = 500, message = <p>\\x9b2J" + HOSTILE_SHOWN + "</p>\r\nline\\r (headers = "
                      "Server: FakeDeploymentService/1.0; X-Note: a\\tb; Content-Length: %d)" % len(body),
                      run.stdout)

    def test_trace_on_standard_output_escapes_the_dump_and_a_trace_file_keeps_its_bytes(self):
        body = b"<p>\x9b" + HOSTILE.encode("utf-8") + b"</p>\r\nsecond\tline"
        forced = dict(method="GET", status=500, body_base64=base64.b64encode(body).decode("ascii"))
        self.svc.force(**forced)
        run = self.run_plugin("quillmar-show", "x", env={"CF_TRACE": "true", "CF_COLOR": "true"})
        self.assertEqual(1, run.status, run.stdout)
        self.assertNoRawControls(run, colours=True)
        self.assertRegex(run.stdout, re.escape(fx.bold(38, "RESPONSE")) + r": \[[^\]]+\]\nHTTP/1\.1 500 ")
        self.assertIn("\r\n\r\n<p>\\x9b" + HOSTILE_SHOWN + "</p>\r\nsecond\tline\n\n", run.stdout)

        self.svc.force(**forced)
        with tempfile.TemporaryDirectory() as tmp:
            trace_file = os.path.join(tmp, "trace.txt")
            run = self.run_plugin("quillmar-show", "x", env={"CF_TRACE": trace_file})
            with open(trace_file, "rb") as f:
                trace = f.read()
        self.assertEqual(1, run.status, run.stdout)
        self.assertIn(b"\r\n\r\n" + body + b"\n\n", trace)

    def test_the_users_own_text_is_shown_visibly_wherever_it_is_printed(self):
        label, shown_label = "shop" + USER_TEXT, "shop" + USER_TEXT_SHOWN
        self.seed(label=label, group_A="blue", group_B="green")
        endpoint = self.svc.url + "/" + USER_TEXT
        bad_url = "parse %s/%s/v1/%s/update/x/: invalid control character in URL" % (
            self.svc.url, USER_TEXT_SHOWN, fx.SPACE_GUID)
        both = ("stdout", "stderr")
        # (what, arguments, environment, host answers, the visible form, the streams that show it)
        rows = [
            ("show's opening line", ["quillmar-show", label], {}, {},
             "Showing status for deployment %s / space " % shown_label, ("stdout",)),
            ("advance's opening line", ["quillmar-advance", label], {}, {},
             "Advancing deployment %s / space " % shown_label, ("stdout",)),
            ("delete's confirmation", ["quillmar-delete", label, "-f"], {}, {},
             "Successfully deleted deployment (%s)" % shown_label, ("stdout",)),
            ("pause's opening line", ["quillmar-pause", label], {}, {},
             "Pausing deployment %s / space " % shown_label, ("stdout",)),
            ("check-phase's error", ["quillmar-check-phase", label, "-p", "nope"], {}, {},
             "Error checking phase for deployment (%s): " % shown_label, ("stdout",)),
            ("check-status's error", ["quillmar-check-status", label, "-s", "nope"], {}, {},
             "Error checking status for deployment (%s): " % shown_label, ("stdout",)),
            ("create's opening line", ["quillmar-create", "blue" + USER_TEXT, "green"], {}, {},
             "Creating deployment from blue%s to green in space " % USER_TEXT_SHOWN, ("stdout",)),
            ("a phase length", ["quillmar-create", "blue", "green", "-u", USER_TEXT], {}, {},
             "Flag --rampup: Invalid duration " + USER_TEXT_SHOWN, ("stdout",)),
            ("-timeout", ["quillmar-show", "x", "-timeout", USER_TEXT], {}, {},
             "for flag -timeout: time: invalid duration " + USER_TEXT_SHOWN, both),
            ("-wait", ["quillmar-check-phase", "x", "-w", USER_TEXT], {}, {},
             "could not parse wait '%s' as a duration" % USER_TEXT_SHOWN, ("stdout",)),
            ("an unknown flag", ["quillmar-show", "x", "-no" + USER_TEXT], {}, {},
             "flag provided but not defined: -no" + USER_TEXT_SHOWN, both),
            ("an unknown subcommand", ["quillmar-no" + USER_TEXT], {}, {},
             "Unexpected subcommand no%s, try --help" % USER_TEXT_SHOWN, ("stdout",)),
            ("the endpoint flag", ["quillmar-show", "x", "-service-endpoint", endpoint], {}, {},
             "Error creating request: " + bad_url, ("stdout",)),
            ("the endpoint variable", ["quillmar-show", "x"], {"CF_QUILLMAR_ENDPOINT": endpoint}, {},
             "Error creating request: " + bad_url, ("stdout",)),
            ("the endpoint variable with another scheme", ["quillmar-show", "x"],
             {"CF_QUILLMAR_ENDPOINT": "ftp://h/" + USER_TEXT}, {},
             "Error getting service endpoint: Invalid URL: ftp://h/" + USER_TEXT_SHOWN, ("stdout",)),
            ("the host's API endpoint", ["quillmar-show", "x"], {"CF_QUILLMAR_ENDPOINT": ""},
             {"api-endpoint": "https://api.example" + USER_TEXT + ".com"},
             "Error creating request: parse https://quillmar.example%s.com/v1/%s/update/x/: invalid control "
             "character in URL" % (USER_TEXT_SHOWN, fx.SPACE_GUID), ("stdout",)),
            ("LANG", ["quillmar-list"], {"LANG": "xx" + USER_TEXT}, {},
             "the configured locale is not supported: xx" + USER_TEXT_SHOWN, ("stdout",)),
            ("CF_HOME", ["quillmar-list"], {"CF_HOME": "/nonexistent/" + USER_TEXT}, {},
             "open /nonexistent/%s/.cf/config.json: " % USER_TEXT_SHOWN, ("stdout",)),
            # Below a file, so that no folder of it can be made, not even by root.
            ("a trace file that cannot be made", ["quillmar-list"], {"CF_TRACE": "/dev/null/" + USER_TEXT}, {},
             "CF_TRACE ERROR CREATING LOG FILE /dev/null/%s:\nopen /dev/null/%s: " % (USER_TEXT_SHOWN,
                                                                                      USER_TEXT_SHOWN), ("stdout",)),
            # What parses as a URL may still hold C1 and bidirectional controls.
            ("service-info's endpoint line", ["quillmar-service-info"],
             {"CF_QUILLMAR_ENDPOINT": self.svc.url.replace("//", "//u" + CSI_C1 + RLO + "@")}, {},
             "service endpoint: " + self.svc.url.replace("//", "//u\\u009b\\u202e@"), ("stdout",)),
        ]
        for what, args, env, host, shown, streams in rows:
            with self.subTest(what):
                run = self.run_plugin(*args, env=env, host=host)
                for stream in ("stdout", "stderr"):
                    text = getattr(run, stream)
                    self.assertEqual([], raw_controls(text), "%s:\n%s" % (stream, text))
                    if stream in streams:
                        self.assertIn(shown, text)


class SpaceGuidTest(fx.CommandTestCase):
    """The space GUID comes from the host client's configuration file, which others may
    write: the opening line of a command that names it shows it in its visible form."""

    # (command line, forced answer, the opening line in English, in French)
    COMMANDS = [
        (["quillmar-show", "x"], dict(method="GET", json=fx.finished_record()),
         "Showing status for deployment x / space %s...", "Affichage du statut de déploiement x / espace %s..."),
        (["quillmar-create", "blue", "green"], dict(method="POST", status=201, json=fx.finished_record()),
         "Creating deployment from blue to green in space %s, algorithm is 'rb'...",
         "Creating deployment from blue to green in space %s, algorithm is 'rb'..."),
        (["quillmar-delete", "x"], dict(method="DELETE", status=204),
         "Deleting deployment x / space %s...", "Suppression du déploiement x / espace %s..."),
        (["quillmar-pause", "x"], dict(method="PUT", status=200),
         "Pausing deployment x / space %s...", "Mise en pause du déploiement x / espace %s..."),
        (["quillmar-resume", "x"], dict(method="PUT", status=200),
         "Resuming deployment x / space %s...", "Reprise du déploiement x / espace %s..."),
    ]
    LANGUAGES = [("English", {}), ("French", {"LANG": "fr_FR.UTF-8"})]

    def run_in_space(self, guid, args, language_env):
        config = {"SpaceFields": {"Guid": guid, "Name": "dev"}}
        return self.run_plugin(*args, env=language_env, config=config)

    def assertOpening(self, run, shown_guid, english, french, language):
        template = english if language == "English" else french
        self.assertEqual(template % shown_guid, run.stdout.split("\n")[1], run.stdout)
        self.assertEqual([], raw_controls(run.stdout), run.stdout)
        self.assertEqual([], raw_controls(run.stderr), run.stderr)

    def test_a_guid_that_holds_controls_is_shown_as_escapes(self):
        guid = ESC + "]0;PWN" + BEL + ESC + "[31mRED" + RLO + "EVIL"
        shown = r"\x1b]0;PWN\a\x1b[31mRED\u202eEVIL"
        for args, _, english, french in self.COMMANDS:
            for language, env in self.LANGUAGES:
                with self.subTest(command=args[0], language=language):
                    run = self.run_in_space(guid, args, env)
                    # No address holds such a GUID: the request is refused before it is sent.
                    self.assertEqual(1, run.status, run.stdout)
                    self.assertIn("Error creating request: parse %s/v1/%s/" % (self.svc.url, shown), run.stdout)
                    self.assertOpening(run, shown, english, french, language)
        self.assertEqual([], self.service_requests())

    def test_a_guid_with_an_override_alone_reaches_the_service_and_is_shown_as_an_escape(self):
        guid = "space" + RLO + "1"
        for args, answer, english, french in self.COMMANDS:
            for language, env in self.LANGUAGES:
                with self.subTest(command=args[0], language=language):
                    self.svc.clear_log()
                    self.svc.force(**answer)
                    run = self.run_in_space(guid, args, env)
                    self.assertEqual(0, run.status, run.stdout)
                    self.assertOpening(run, r"space\u202e1", english, french, language)
                    [request] = self.svc.requests()
                    self.assertTrue(request["raw_path"].startswith("/v1/space%E2%80%AE1/update/"), request["raw_path"])


if __name__ == "__main__":
    unittest.main()
