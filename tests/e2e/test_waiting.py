"""check-phase and check-status under the Go host against the simulated service.

Most cases answer without waiting or with a wait under the ten-second pause; one case
per command waits for one real re-read, and one lets a slow first read run into the
dispatcher's time-out.
"""

import os
import re
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_fixture as fx  # noqa: E402
import harness  # noqa: E402
import service  # noqa: E402

SPACE = harness.DEFAULT_CONFIG["SpaceFields"]["Guid"]
DEP_ID = "7c1d-dep-id"
CYAN, MAGENTA, RESET = "\x1b[1;36m", "\x1b[1;35m", "\x1b[0m"


class WaitingCommandTest(unittest.TestCase):
    def setUp(self):
        self.svc = service.FakeService().start()
        self.addCleanup(self.svc.stop)

    def seed(self, label="web-1", **fields):
        return self.svc.seed(space=SPACE, label=label, _id=DEP_ID, **fields)

    def run_command(self, *args, env=None, traced=False):
        """Runs one command; with `traced`, the trace file's text is in the result's `trace`."""
        environment = {"CF_QUILLMAR_ENDPOINT": self.svc.url}
        if traced:
            environment["CF_TRACE"] = "trace.txt"
        environment.update(env or {})
        run = harness.run_plugin(list(args), env=environment, collect=("trace.txt",) if traced else ())
        run.trace = run.files.get("trace.txt") or ""
        return run

    def reads(self):
        return self.svc.requests(method="GET", path_prefix="/v1/%s/update/" % SPACE)

    def assertOutputEndsLike(self, run, tail_pattern, status):
        """Like assertOutputEnds, `tail_pattern` a regular expression for the last lines."""
        self.assertRegex(run.stdout, "(?s)" + tail_pattern + r"\Z")
        self.assertEqual((status, ""), (run.status, run.stderr), run.stdout)

    def assertOutputEnds(self, run, tail, status):
        self.assertTrue(run.stdout.endswith(tail), "stdout:\n%r\nexpected to end with:\n%r" % (run.stdout, tail))
        self.assertEqual((status, ""), (run.status, run.stderr), run.stdout)


WAIT_HELP = "Wait for up to TIME for phase to be reached.  Can be specified using 's', 'm', or 'h'."
QUIET_HELP = "On success, return limited information, e.g. the new deployment's uuid"
PHASE_HELP = "The expected phase.  Can be one of: (rampup, test, rampdown, final)"
STATUS_HELP = "a deployment status such as in_progress, or rolled_back"
REFUSED_STATUS = ("Error checking status for deployment (%s): status must be one of (in_progress, paused, completed, "
                  "rolling_back, rolled_back, failed)\n\n")


class FlagListingTest(WaitingCommandTest):
    def test_own_flags_with_their_defaults_and_shorthand_texts(self):
        rows = {
            "quillmar-check-phase": [
                '  -p="rampup": %s (shorthand)' % PHASE_HELP,
                '  -phase="rampup": %s' % PHASE_HELP,
                "  -q=false: %s (shorthand)" % QUIET_HELP,
                "  -quiet=false: %s" % QUIET_HELP,
                '  -w="1m": %s (shorthand)' % WAIT_HELP,
                '  -wait="1m": %s' % WAIT_HELP,
            ],
            "quillmar-check-status": [
                "  -q=false: %s (shorthand)" % QUIET_HELP,
                "  -quiet=false: %s" % QUIET_HELP,
                '  -s="": %s (shorthand)' % STATUS_HELP,
                '  -status="": %s' % STATUS_HELP,
                '  -w="": %s (shorthand)' % WAIT_HELP,
                '  -wait="": %s' % WAIT_HELP,
            ],
        }
        common = ("-pd=", "-print-defaults=", "-service-endpoint=", "-timeout=", "-to=", "-v=", "-verbose=")
        for command, own in rows.items():
            with self.subTest(command=command):
                run = self.run_command(command, "web-1", "-pd", env={"LANG": "fr_FR.UTF-8"})
                self.assertEqual((0, ""), (run.status, run.stderr))
                lines = [line for line in run.stdout.splitlines() if not line.lstrip().startswith(common)]
                self.assertEqual(own, lines)


class CheckPhaseTest(WaitingCommandTest):
    def test_in_or_past_the_phase_answers_without_waiting(self):
        rows = [
            (2, "test", "Already in expected phase (Test)\n\n"),
            (2, "Test", "Already in expected phase (Test)\n\n"),
            (4, "test", "Current phase (Final) after desired phase (Test)\n\n"),
        ]
        for current, asked, tail in rows:
            with self.subTest(current=current, asked=asked):
                self.svc.clear_log()
                self.seed(current_phase=current)
                run = self.run_command("quillmar-check-phase", "web-1", "-p", asked)
                self.assertIn("Performing quillmar-check-phase command", run.stdout)
                self.assertOutputEnds(run, tail, 0)
                self.assertEqual(1, len(self.reads()))

    def test_quiet_success_prints_nothing(self):
        self.seed(current_phase=3)
        run = self.run_command("quillmar-check-phase", "web-1", "-p", "rampup", "-q")
        self.assertEqual(("", "", 0), (run.stdout, run.stderr, run.status))

    def test_initial_and_capitals_are_refused_with_the_label_as_typed(self):
        self.seed(label="50%off %s")
        for asked in ("initial", "TEST"):
            with self.subTest(asked=asked):
                run = self.run_command("quillmar-check-phase", "50%off %s", "-p", asked)
                self.assertOutputEnds(run, "Error checking phase for deployment (50%off %s): phase must be one of "
                                           "(rampup, test, rampdown, final)\n\n", 1)
        self.assertEqual([], self.reads())

    def test_empty_wait_is_refused_and_the_timeout_flag_bounds_the_command(self):
        run = self.run_command("quillmar-check-phase", "web-1", "-w", "", traced=True)
        self.assertOutputEnds(run, "Error checking phase for deployment, could not parse wait as a duration (eg. "
                                   "1s, 2m, 1.5h, 1h30m, etc..): time: invalid duration \n\n", 1)
        self.assertNotIn("setting timeout", run.trace)
        self.assertEqual([], self.reads())

    def test_waits_shorter_than_one_pause_end_with_the_first_phase_and_no_re_read(self):
        for wait, text in (("0", "0"), ("5s", "5s")):
            with self.subTest(wait=wait):
                self.svc.clear_log()
                self.seed(current_phase=1)
                started = time.monotonic()
                run = self.run_command("quillmar-check-phase", "web-1", "-p", "test", "-w", wait)
                elapsed = time.monotonic() - started
                self.assertOutputEnds(
                    run,
                    "Waiting %s for deployment (%s) to transition from current phase (Rampup) to phase (Test)\n"
                    "Error waiting for deployment (%s) in phase (Rampup) to reach phase (Test), timeout of %s "
                    "reached\n\n" % (text, DEP_ID, DEP_ID, text), 1)
                self.assertEqual(1, len(self.reads()))
                if wait == "5s":
                    self.assertGreaterEqual(elapsed, 5.0)

    def test_reaches_the_phase_at_the_first_re_read(self):
        # An automatic deployment whose rampup ends four seconds after it is stored.
        self.seed(autotransition=True, durations=[4, 900, 300])
        run = self.run_command("quillmar-check-phase", "web-1", "-p", "test", "-w", "30s", traced=True)
        # The time waited is taken after the re-read: ten seconds and the read's own time.
        self.assertOutputEndsLike(
            run,
            re.escape("Waiting 30s for deployment (%s) to transition from current phase (Rampup) to phase (Test)\n"
                      "Refreshed deployment after " % DEP_ID) + "1[01]s" +
            re.escape(": current phase = Test, phase to wait for = Test\n"
                      "Reached expected phase (Test) for deployment (web-1)\n"), 0)
        self.assertEqual(2, len(self.reads()))
        self.assertIn("setting timeout = 40s, with wait = 30s\n", run.trace)
        self.assertIn("\nphase reached: Test\n\n", run.trace)

    def test_failed_re_read_ends_the_process_before_the_deadline(self):
        self.seed(current_phase=1)
        outcome = {}

        def run():
            outcome["run"] = self.run_command("quillmar-check-phase", "web-1", "-p", "test", "-w", "1m")

        runner = threading.Thread(target=run)
        started = time.monotonic()
        runner.start()
        # Once the first read is answered, the next one fails.
        self.assertTrue(service.wait_until(lambda: len(self.reads()) == 1, timeout=60))
        self.svc.force(method="GET", status=500, json={"statusText": "Internal Server Error", "moreInfo": "",
                                                       "message": "store down 100%", "exception": ""})
        runner.join()
        elapsed = time.monotonic() - started
        result = outcome["run"]
        self.assertEqual((1, ""), (result.status, result.stderr))
        self.assertLess(elapsed, 30)
        lines = result.stdout.split("\n")
        failed = lines.index("FAILED")
        self.assertTrue(lines[failed + 1].startswith("Error checking phase for deployment (web-1): "), lines)
        self.assertIn("store down 100%", lines[failed + 1])
        self.assertEqual(["FAILED", lines[failed + 1], ""], lines[failed:])

    def test_slow_first_read_lets_the_dispatcher_time_out_first(self):
        self.seed(current_phase=1)
        self.svc.force(method="GET", delay=13)
        run = self.run_command("quillmar-check-phase", "web-1", "-p", "test", "-w", "1s")
        self.assertOutputEnds(run, "Error issuing check-phase command, timeout of 11s reached\n\n", 1)
        self.assertNotIn("Waiting", run.stdout)


class CheckStatusTest(WaitingCommandTest):
    def test_status_line_and_the_status_test(self):
        rows = [
            # (service status, arguments after the label, stdout tail, exit status)
            ("PAUSED", [], "paused\n", 0),
            ("PAUSED", ["-w", "5s"], "paused\n", 0),
            ("IN_PROGRESS", ["-s", "in_progress"], "in_progress\n", 0),
            ("PAUSED", ["-s", "completed"], "paused\nFAILED: paused\n", 1),
            ("ABORTED", ["-s", "rolled back"], "rolled back\n", 0),
            ("ABORTED", ["-s", "rolled-back"], REFUSED_STATUS % "web-1", 1),
            ("IN_PROGRESS", ["-s", "in_progress", "-q"], "in_progress\n", 0),
        ]
        for status, extra, tail, code in rows:
            with self.subTest(status=status, extra=extra):
                self.seed(status=status)
                run = self.run_command("quillmar-check-status", "web-1", *extra)
                self.assertOutputEnds(run, tail, code)
                if "-q" in extra:
                    self.assertEqual(tail, run.stdout)

    def test_colours_and_a_label_holding_percent_in_the_deadline_error(self):
        self.seed(label="50%off %s", status="PAUSED")
        run = self.run_command("quillmar-check-status", "50%off %s", "-s", "completed", "-w", "0",
                               env={"CF_COLOR": "true"})
        self.assertOutputEnds(
            run,
            MAGENTA + "paused" + RESET + "\n"
            "Error waiting for deployment (" + CYAN + "50%off %s" + RESET + ") in status (" + MAGENTA + "paused" +
            RESET + ") to reach status (completed), timeout of 0 reached\n\n", 1)
        self.assertEqual(1, len(self.reads()))

    def test_waited_status_is_reached_at_the_first_re_read(self):
        # An automatic deployment in rampdown that completes four seconds after it is stored.
        self.seed(autotransition=True, current_phase=3, durations=[300, 900, 4])
        run = self.run_command("quillmar-check-status", "web-1", "-s", "completed", "-w", "30s", traced=True)
        self.assertOutputEndsLike(
            run,
            re.escape("in_progress\nRefreshed deployment after ") + "1[01]s" +
            re.escape(": current status = completed, status to wait for = completed\n\n"
                      "Reached expected status (completed) for deployment (web-1)\n"), 0)
        self.assertEqual(2, len(self.reads()))
        self.assertIn("\nstatus reached: COMPLETED\n\n", run.trace)


class CheckStatusWordsTest(fx.BothTransportsTestCase):
    """The words the status flag's help and its refusal list, "rolling_back" and
    "rolled_back" among them, are the words check-status takes, over both transports;
    messages show the word as typed."""

    def seed(self, svc, status):
        svc.seed(space=SPACE, label="web-1", _id=DEP_ID, status=status)

    def run_command(self, svc, env, *args, traced=False):
        environment = dict(env, CF_QUILLMAR_ENDPOINT=svc.url)
        if traced:
            environment["CF_TRACE"] = "trace.txt"
        run = harness.run_plugin(["quillmar-check-status", "web-1"] + list(args), env=environment,
                                 collect=("trace.txt",) if traced else ())
        run.trace = run.files.get("trace.txt") or ""
        return run

    def reads(self, svc):
        return svc.requests(method="GET", path_prefix="/v1/%s/update/" % SPACE)

    def test_underscore_and_blank_words_alike_and_other_words_refused(self):
        rows = [
            # (service status, status typed, more arguments, stdout after the banner, exit status)
            ("ABORTING", "rolling_back", [], "rolling back\n", 0),
            ("ABORTED", "rolled_back", [], "rolled back\n", 0),
            ("ABORTING", "rolling back", [], "rolling back\n", 0),
            ("ABORTED", "rolled back", [], "rolled back\n", 0),
            ("PAUSED", "rolled_back", [], "paused\nFAILED: paused\n", 1),
            ("ABORTED", "rolling_back", [], "rolled back\nFAILED: rolled back\n", 1),
            ("PAUSED", "rolled_back", ["-w", "0"],
             "paused\nError waiting for deployment (web-1) in status (paused) to reach status (rolled_back), "
             "timeout of 0 reached\n\n", 1),
            ("ABORTED", "rolled__back", [], REFUSED_STATUS % "web-1", 1),
            ("ABORTED", "Rolled_back", [], REFUSED_STATUS % "web-1", 1),
            ("ABORTING", "rolling-back", [], REFUSED_STATUS % "web-1", 1),
        ]
        for svc, env in self.services():
            for status, typed, extra, printed, code in rows:
                with self.subTest(scheme=svc.url.split(":")[0], status=status, typed=typed, extra=extra):
                    svc.clear_log()
                    self.seed(svc, status)
                    run = self.run_command(svc, env, "-s", typed, *extra)
                    self.assertEqual((code, fx.banner("check-status") + "\n" + printed, ""),
                                     (run.status, run.stdout, run.stderr))
                    self.assertEqual(0 if printed.startswith("Error checking status") else 1, len(self.reads(svc)))

    def test_waits_for_an_underscore_word_until_the_deployment_has_that_status(self):
        for svc, env in self.services():
            with self.subTest(scheme=svc.url.split(":")[0]):
                self.seed(svc, "IN_PROGRESS")
                outcome = {}
                runner = threading.Thread(target=lambda: outcome.update(
                    run=self.run_command(svc, env, "-s", "rolling_back", "-w", "30s", traced=True)))
                runner.start()
                # Once the first read is answered, the rollback begins.
                first_read = service.wait_until(lambda: len(self.reads(svc)) == 1, timeout=60)
                if first_read:
                    self.seed(svc, "ABORTING")
                runner.join()
                run = outcome["run"]
                self.assertTrue(first_read, run.stdout)
                self.assertEqual((0, ""), (run.status, run.stderr), run.stdout)
                self.assertRegex(run.stdout, "(?s)" + re.escape("in_progress\nRefreshed deployment after ") + "1[01]s" +
                                 re.escape(": current status = rolling back, status to wait for = rolling_back\n\n"
                                           "Reached expected status (rolling back) for deployment (web-1)\n") + r"\Z")
                self.assertIn("\nstatus reached: ABORTING\n\n", run.trace)


if __name__ == "__main__":
    unittest.main()
