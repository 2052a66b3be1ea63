"""list, show, delete, pause and resume: the built plug-in under the Go host against
the simulated deployment service, output line by line and requests as received."""

import unittest

import commands_fixture as fx

FRENCH = {"LANG": "fr_FR.UTF-8"}
LIST_PATH = "/v1/space-guid-1/update/"

# The current phase's entry (by position) completed: the list shows "complete".
PHASE_2_COMPLETED = [
    fx.phase(0, "2024-03-01T10:00:00Z", "2024-03-01T10:00:00Z"),
    fx.phase(1, "2024-03-01T10:00:00Z", "2024-03-01T10:05:00Z", 300),
    fx.phase(2, "2024-03-01T10:05:00Z", "2024-03-01T10:20:00Z", 900),
    fx.phase(3, "", "", 300),
    fx.phase(4),
]
# Started years ago and never completed: "long past".
PHASE_1_LONG_PAST = [
    fx.phase(0, "2024-03-01T10:00:00Z", "2024-03-01T10:00:00Z"),
    fx.phase(1, "2024-03-01T10:00:00Z", "", 300),
    fx.phase(2, "", "", 900),
    fx.phase(3, "", "", 300),
    fx.phase(4),
]

ID_ALPHA = "5e1f00000000000000000a01"
ID_BETA = "5e1f00000000000000000b02"
ID_GAMMA = "5e1f00000000000000000c03"
ID_DELTA = "5e1f00000000000000000d04"

# Column widths of the full table below (the widest visible text, headers included).
WIDTHS = [5, 24, 12, 12, 15, 8, 14]


def table_line(cells, widths=WIDTHS):
    """Every cell followed by three blanks; all but the last padded to its column."""
    padded = [cell + " " * (width - len(cell)) for cell, width in zip(cells, widths)]
    return "".join(cell + "   " for cell in padded + cells[len(widths):])


HEADER = ["label", "id", "status", "start group", "successor group", "phase", "time remaining", "routes"]
ROW_ALPHA = ["alpha", ID_ALPHA, "in_progress", "blue app (2)", "green app (2)", "test", "complete",
             "a.example.test,b.example.test"]
ROW_BETA = ["beta", ID_BETA, "paused", "blue app (2)", "green app (2)", "rampup", "long past", ""]
ROW_GAMMA = ["gamma", ID_GAMMA, "completed", "blue app (0)", "green app (2)", "", "", "c.example.test"]
ROW_DELTA = ["delta", ID_DELTA, "rolling back", "blue app (2)", "green app (2)", "rampdown", "", "d.example.test"]


class ListTest(fx.CommandTestCase):
    def seed_four(self):
        common = dict(group_A="blue", group_B="green")
        self.seed(_id=ID_ALPHA, label="alpha", current_phase=2, phases=PHASE_2_COMPLETED,
                  routes=["a.example.test", "b.example.test"], **common)
        self.seed(_id=ID_BETA, label="beta", current_phase=1, status="PAUSED", phases=PHASE_1_LONG_PAST, routes=[],
                  **common)
        self.seed(_id=ID_GAMMA, label="gamma", current_phase=4, status="COMPLETED", phases=fx.FINISHED_PHASES,
                  routes=["c.example.test"], **common)
        self.seed(_id=ID_DELTA, label="delta", current_phase=3, status="ABORTING", phases=PHASE_2_COMPLETED,
                  routes=["d.example.test"], **common)

    def assertTable(self, run, header, rows, widths=WIDTHS, first_lines=None):
        """Banner, "OK", an empty line, the header, then the rows in any order."""
        lines = run.stdout.split("\n")
        self.assertEqual(0, run.status, run.stdout)
        self.assertEqual(first_lines or [fx.banner("list"), "OK", ""], lines[:3])
        self.assertEqual(table_line(header, widths), lines[3])
        self.assertEqual(sorted(table_line(row, widths) for row in rows), sorted(lines[4:-1]))
        self.assertEqual("", lines[-1])

    def test_table_of_every_deployment(self):
        self.seed_four()
        run = self.run_plugin("quillmar-list")
        self.assertTable(run, HEADER, [ROW_ALPHA, ROW_BETA, ROW_GAMMA, ROW_DELTA])
        [request] = self.svc.requests()
        self.assertEqual(("GET", LIST_PATH, ""), (request["method"], request["raw_path"], request["body"]))
        self.assertHeaders(request, fx.standard_headers())

    def test_all_false_hides_completed_deployments_only_in_the_table(self):
        self.seed_four()
        # Only the widths of the remaining rows count.
        widths = [5, 24, 12, 12, 15, 8, 14]
        for flags in (["-all=false"], ["--a=false"], ["-a=0", "-q=false"]):
            with self.subTest(flags=flags):
                run = self.run_plugin("quillmar-list", *flags)
                self.assertTable(run, HEADER, [ROW_ALPHA, ROW_BETA, ROW_DELTA], widths)
        run = self.run_plugin("quillmar-list", "-q", "-all=false")
        self.assertEqual(0, run.status)
        self.assertEqual(sorted([ID_ALPHA, ID_BETA, ID_GAMMA, ID_DELTA]), sorted(run.stdout.split("\n")[:-1]))
        self.assertEqual("", run.stdout.split("\n")[-1])

    def test_the_filter_compares_the_service_word_exactly(self):
        self.seed(_id=ID_GAMMA, label="gamma", group_A="blue", group_B="green", current_phase=4,
                  status="completed", phases=fx.FINISHED_PHASES, routes=["c.example.test"])
        run = self.run_plugin("quillmar-list", "-all=false")
        # Nor is it a finished status for the time cell, which then shows the completed phase.
        row = ROW_GAMMA[:6] + ["complete"] + ROW_GAMMA[7:]
        self.assertTable(run, HEADER, [row], [5, 24, 9, 12, 15, 5, 14])

    def test_nothing_to_show(self):
        self.seed(label="gamma", current_phase=4, status="COMPLETED", phases=fx.FINISHED_PHASES)
        rows = [
            ([], [fx.banner("list"), "OK", "", "No deployments found", ""], False),
            (["-q"], [""], False),
            (["-all=false"], [fx.banner("list"), "OK", "", "No deployments found", ""], True),
        ]
        for flags, lines, seeded in rows:
            with self.subTest(flags=flags):
                if not seeded:
                    self.svc.force(method="GET", path=LIST_PATH, json={})
                self.assertRun(self.run_plugin("quillmar-list", *flags), 0, lines)
        # A JSON null is an empty list as well.
        self.svc.force(method="GET", path=LIST_PATH, body="null")
        self.assertRun(self.run_plugin("quillmar-list"), 0, [fx.banner("list"), "OK", "", "No deployments found", ""])

    def test_failure_prints_failed_also_when_quiet(self):
        for flags, first in (([], [fx.banner("list")]), (["-quiet"], [])):
            with self.subTest(flags=flags):
                self.svc.force(method="GET", path=LIST_PATH, status=500, json={"message": "list failed"})
                run = self.run_plugin("quillmar-list", *flags)
                self.assertRun(run, 1, [*first, "FAILED", "list failed", ""])

    def test_colours(self):
        self.seed(_id=ID_DELTA, label="delta", group_A="blue", group_B="green", current_phase=3, status="ABORTING",
                  phases=PHASE_2_COMPLETED, routes=["d.example.test"])
        run = self.run_plugin("quillmar-list", env={"CF_COLOR": "true"})
        widths = [5, 24, 12, 12, 15, 8, 14]
        header = "".join(fx.bold(38, h) + " " * (w - len(h)) + "   " for h, w in zip(HEADER, widths))
        header += fx.bold(38, "routes") + "   "
        row = "".join([
            fx.bold(36, "delta") + "   ",
            fx.bold(36, ID_DELTA) + "   ",
            fx.bold(31, "rolling back") + "   ",
            fx.bold(36, "blue") + " app (2)" + "   ",
            fx.bold(36, "green") + " app (2)" + "  " + "   ",
            "rampdown" + "   ",
            " " * 14 + "   ",
            "d.example.test" + "   ",
        ])
        self.assertEqual(fx.bold(32, "OK"), run.stdout.split("\n")[1])
        self.assertEqual([header, row, ""], run.stdout.split("\n")[3:])

    def test_french_headers_are_partly_translated(self):
        self.seed(_id=ID_BETA, label="beta", group_A="blue", group_B="green", current_phase=1, status="PAUSED",
                  phases=PHASE_1_LONG_PAST, routes=[])
        run = self.run_plugin("quillmar-list", env=FRENCH)
        header = ["label", "id", "status", "groupe de démarrage", "groupe du successeur", "phase", "temps restant",
                  "routes"]
        self.assertTable(run, header, [ROW_BETA], [5, 24, 6, 19, 20, 6, 13],
                         first_lines=["Exécution de la commande quillmar-list in org test-org / space dev-space as "
                                      "test-user...", "OK", ""])
        self.assertEqual("fr", fx.service.header(self.svc.last_request(), "Accept-Language"))
        self.svc.force(method="GET", path=LIST_PATH, json={})
        run = self.run_plugin("quillmar-list", env=FRENCH)
        self.assertEqual(["OK", "", "No deployments found", ""], run.stdout.split("\n")[1:])


class ShowTest(fx.CommandTestCase):
    def test_shows_the_record_by_label(self):
        dep = self.seed_finished(label="web")
        run = self.run_plugin("quillmar-show", "web")
        self.assertRun(run, 0, [fx.banner("show"), "Showing status for deployment web / space space-guid-1...", "OK",
                                "", *fx.finished_record_lines(dep["_id"], "web"), ""])
        [request] = self.svc.requests()
        self.assertEqual(("GET", "/v1/space-guid-1/update/web/", ""),
                         (request["method"], request["raw_path"], request["body"]))
        self.assertHeaders(request, fx.standard_headers())

    def test_label_is_one_path_segment_and_shown_as_typed(self):
        for label, segment in (("50% off/now", "50%25%20off%2Fnow"), ("..", "%2E%2E"), ("a?b#c", "a%3Fb%23c")):
            with self.subTest(label=label):
                self.svc.clear_log()
                dep = self.seed_finished(label=label)
                run = self.run_plugin("quillmar-show", label)
                self.assertRun(run, 0, [fx.banner("show"),
                                        "Showing status for deployment %s / space space-guid-1..." % label, "OK", "",
                                        *fx.finished_record_lines(dep["_id"], label), ""])
                self.assertEqual([("GET", "/v1/space-guid-1/update/%s/" % segment)], self.service_requests())

    def test_unknown_label(self):
        run = self.run_plugin("quillmar-show", "nope")
        self.assertRun(run, 1, [fx.banner("show"), "Showing status for deployment nope / space space-guid-1...",
                                "FAILED", "Deployment nope not found", ""])

    def test_colours_mark_label_and_space(self):
        self.seed_finished(label="web")
        run = self.run_plugin("quillmar-show", "web", env={"CF_COLOR": "true"})
        self.assertEqual(0, run.status)
        self.assertEqual(["Showing status for deployment %s / space %s..." % (fx.bold(36, "web"),
                                                                             fx.bold(36, "space-guid-1")),
                          fx.bold(32, "OK"), ""], run.stdout.split("\n")[1:4])

    def test_french(self):
        dep = self.seed_finished(label="web")
        run = self.run_plugin("quillmar-show", "web", env=FRENCH)
        # The record's labels stay English in every language.
        self.assertRun(run, 0, [
            "Exécution de la commande quillmar-show in org test-org / space dev-space as test-user...",
            "Affichage du statut de déploiement web / espace space-guid-1...",
            "OK",
            "",
            *fx.finished_record_lines(dep["_id"], "web"),
            "",
        ])
        self.assertHeaders(self.svc.last_request(), fx.standard_headers(language="fr"))


class DeleteTest(fx.CommandTestCase):
    def test_deletes_with_and_without_force(self):
        rows = [([], ""), (["-f"], "?force=true"), (["--force"], "?force=true"), (["-force", "-f=false"], ""),
                (["-f=false", "-force=true"], "?force=true")]
        for flags, query in rows:
            with self.subTest(flags=flags):
                self.svc.clear_log()
                self.seed_finished(label="web")
                run = self.run_plugin("quillmar-delete", "web", *flags)
                self.assertRun(run, 0, [fx.banner("delete"), "Deleting deployment web / space space-guid-1...", "OK",
                                        "Successfully deleted deployment (web)", ""])
                [request] = self.svc.requests()
                self.assertEqual(("DELETE", "/v1/space-guid-1/update/web/" + query, ""),
                                 (request["method"], request["raw_path"], request["body"]))
                self.assertHeaders(request, fx.standard_headers())

    def test_success_message_keeps_a_percent_sign(self):
        self.seed_finished(label="50%d done")
        run = self.run_plugin("quillmar-delete", "50%d done")
        self.assertRun(run, 0, [fx.banner("delete"), "Deleting deployment 50%d done / space space-guid-1...", "OK",
                                "Successfully deleted deployment (50%d done)", ""])
        self.assertEqual([("DELETE", "/v1/space-guid-1/update/50%25d%20done/")], self.service_requests())

    def test_only_204_confirms_the_removal(self):
        self.svc.force(method="DELETE", status=200, json={})
        run = self.run_plugin("quillmar-delete", "web")
        self.assertRun(run, 1, [fx.banner("delete"), "Deleting deployment web / space space-guid-1...",
                                "Error deleting deployment (web), may need to 'rollback' the deployment first", "",
                                ""])

    def test_refused_delete_prints_failed(self):
        dep = self.seed(label="busy", phases=fx.TESTING_PHASES, current_phase=2)
        run = self.run_plugin("quillmar-delete", "busy")
        self.assertRun(run, 1, [fx.banner("delete"), "Deleting deployment busy / space space-guid-1...", "FAILED",
                                "Deployment %s is still in progress" % dep["_id"], ""])

    def test_french(self):
        self.seed_finished(label="web")
        run = self.run_plugin("quillmar-delete", "web", env=FRENCH)
        self.assertEqual(["Suppression du déploiement web / espace space-guid-1...", "OK",
                          "Déploiement (web) supprimé", ""], run.stdout.split("\n")[1:])


class PauseResumeTest(fx.CommandTestCase):
    def test_pause_then_resume_by_label(self):
        self.seed(label="rel", phases=fx.TESTING_PHASES, current_phase=2)
        rows = [("pause", "Pausing"), ("resume", "Resuming")]
        for command, verb in rows:
            with self.subTest(command=command):
                self.svc.clear_log()
                run = self.run_plugin("quillmar-" + command, "rel")
                self.assertRun(run, 0, [fx.banner(command), "%s deployment rel / space space-guid-1..." % verb, "OK",
                                        ""])
                [request] = self.svc.requests()
                self.assertEqual(("PUT", "/v1/space-guid-1/update/rel/action/%s/" % command, ""),
                                 (request["method"], request["raw_path"], request["body"]))
                self.assertHeaders(request, fx.standard_headers())

    def test_any_answer_below_400_is_success_and_a_refusal_is_failed(self):
        self.svc.force(method="PUT", status=204)
        self.assertRun(self.run_plugin("quillmar-pause", "x"), 0,
                       [fx.banner("pause"), "Pausing deployment x / space space-guid-1...", "OK", ""])
        self.seed(label="rel", phases=fx.TESTING_PHASES, current_phase=2)
        run = self.run_plugin("quillmar-resume", "rel")
        self.assertRun(run, 1, [fx.banner("resume"), "Resuming deployment rel / space space-guid-1...", "FAILED",
                                "Deployment is IN_PROGRESS", ""])

    def test_french(self):
        self.seed(label="rel", phases=fx.TESTING_PHASES, current_phase=2)
        run = self.run_plugin("quillmar-pause", "rel", env=FRENCH)
        self.assertEqual(["Mise en pause du déploiement rel / espace space-guid-1...", "OK", ""],
                         run.stdout.split("\n")[1:])
        run = self.run_plugin("quillmar-resume", "rel", env=FRENCH)
        self.assertEqual(["Reprise du déploiement rel / espace space-guid-1...", "OK", ""],
                         run.stdout.split("\n")[1:])


if __name__ == "__main__":
    unittest.main()
