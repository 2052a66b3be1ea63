"""service-info, create, advance and rollback: the built plug-in under the Go host
against the simulated deployment service, output line by line and requests as received."""

import unittest

import commands_fixture as fx

DEP_ID = "5e1f000000000000000000aa"
CREATE_PATH = "/v1/space-guid-1/update/"
DEFAULT_PHASES = ('[{"desired_duration":300,"id":1},{"desired_duration":900,"id":2},'
                  '{"desired_duration":300,"id":3}]')


def create_body(phases=DEFAULT_PHASES, description="", label="", algorithm="rb", autotransition="true"):
    """The create body as literal text, so that the escaping is checked byte for byte."""
    return ('{"phases":%s,"description":"%s","label":"%s","group_A":"blue","group_B":"green",'
            '"algorithm":"%s","autotransition":%s}' % (phases, description, label, algorithm, autotransition))


class ServiceInfoTest(fx.CommandTestCase):
    def test_prints_the_information_and_asks_without_space_or_language(self):
        run = self.run_plugin("quillmar-service-info")
        self.assertRun(run, 0, [
            fx.banner("service-info", space=""),
            "OK",
            "",
            "service endpoint: " + self.svc.url,
            "server version: 2.4.1",
            "UI endpoint: https://ui.example.test/updates",
            "backends:",
            "   cf-local",
            "",
        ])
        [request] = self.svc.requests()
        self.assertEqual(("GET", "/v1/info/", ""), (request["method"], request["raw_path"], request["body"]))
        self.assertHeaders(request, fx.standard_headers(language=None))

    def test_needs_no_targeted_space_and_shows_the_endpoint_flag(self):
        self.svc.configure(info={"cloud_backends": [], "version": "3.0", "update_gui_url": ""})
        endpoint = self.svc.url.replace("http://", "HTTP://")
        run = self.run_plugin("quillmar-service-info", "-service-endpoint", endpoint,
                              env={"CF_QUILLMAR_ENDPOINT": ""}, config={})
        # The flag's value is used and shown as typed.
        self.assertRun(run, 0, [fx.banner("service-info", space=""), "OK", "", "service endpoint: " + endpoint,
                                "server version: 3.0", "backends:", ""])
        self.assertEqual([("GET", "/v1/info/")], self.service_requests())

    def test_service_error_prints_failed_then_the_message(self):
        self.svc.force(method="GET", status=503, json={"message": "service down for maintenance"})
        run = self.run_plugin("quillmar-service-info")
        self.assertRun(run, 1, [fx.banner("service-info", space=""), "FAILED", "service down for maintenance", ""])


class CreateTest(fx.CommandTestCase):
    def test_defaults_send_the_full_body_and_print_the_new_record(self):
        self.svc.force(method="POST", status=201, json=fx.finished_record(DEP_ID))
        run = self.run_plugin("quillmar-create", "blue", "green")
        self.assertRun(run, 0, [
            fx.banner("create"),
            "Creating deployment from blue to green in space space-guid-1, algorithm is 'rb'...",
            "OK",
            "",
            *fx.finished_record_lines(DEP_ID),
            "",
            "Created deployment",
            "",
        ])
        [request] = self.svc.requests()
        self.assertEqual(("POST", CREATE_PATH), (request["method"], request["raw_path"]))
        self.assertEqual(create_body(), fx.body_of(request))
        self.assertHeaders(request, fx.standard_headers(content_type="application/json"))

    def test_flags_shape_the_body(self):
        rows = [
            (["-u", "1.5m", "-t", "2h", "-w", "0"],
             create_body(phases='[{"desired_duration":90,"id":1},{"desired_duration":7200,"id":2},'
                                '{"desired_duration":0,"id":3}]')),
            (["-m"], create_body(autotransition="false")),
            (["--manual=false"], create_body()),
            (["-d", "tab\there <b> & c", "-l", "rel-1"],
             create_body(description="tab\\u0009here \\u003cb\\u003e \\u0026 c", label="rel-1")),
            (["--rampup=90", "-a", "rorb", "-description", "caf\u00e9"],
             create_body(phases='[{"desired_duration":90,"id":1},{"desired_duration":900,"id":2},'
                                '{"desired_duration":300,"id":3}]', algorithm="rorb", description="caf\u00e9")),
            # A long flag and its shorthand share one value: the last given wins; no range check.
            (["-rampup", "1m", "-u", "30", "-test", "-5"],
             create_body(phases='[{"desired_duration":30,"id":1},{"desired_duration":-5,"id":2},'
                                '{"desired_duration":300,"id":3}]')),
        ]
        for flags, body in rows:
            with self.subTest(flags=flags):
                self.svc.clear_log()
                run = self.run_plugin("quillmar-create", "blue", "green", *flags)
                self.assertEqual(0, run.status, run.stdout)
                [request] = self.svc.requests()
                self.assertEqual(body, fx.body_of(request))
                self.assertTrue(run.stdout.endswith("\n\nCreated deployment\n"), run.stdout)

    def test_quiet_prints_only_the_new_id(self):
        self.svc.force(method="POST", status=201, json=fx.finished_record(DEP_ID))
        run = self.run_plugin("quillmar-create", "blue", "green", "-q")
        self.assertRun(run, 0, [DEP_ID, ""])
        self.assertEqual([("POST", CREATE_PATH)], self.service_requests())

    def test_quiet_failure_still_prints_failed_and_the_error(self):
        self.svc.force(method="POST", status=409, json={"message": "A deployment labelled x already exists"})
        run = self.run_plugin("quillmar-create", "blue", "green", "--quiet")
        self.assertRun(run, 1, ["FAILED", "A deployment labelled x already exists", ""])

    def test_only_201_is_success(self):
        for status in (200, 202):
            with self.subTest(status=status):
                self.svc.force(method="POST", status=status, json=fx.finished_record(DEP_ID))
                run = self.run_plugin("quillmar-create", "blue", "green")
                self.assertRun(run, 1, [
                    fx.banner("create"),
                    "Creating deployment from blue to green in space space-guid-1, algorithm is 'rb'...",
                    "FAILED",
                    "Error creating deployment deployment: %d" % status,
                    "",
                    "",
                ])

    def test_unreadable_duration_or_algorithm_sends_nothing(self):
        rows = [
            (["-u", "5 min", "-t", "bad"], "Flag --rampup: Invalid duration 5 min\n"),
            (["-t", "1H"], "Flag --test: Invalid duration 1H\n"),
            (["-w", "2147483648"], "Flag --rampdown: Invalid duration 2147483648\n"),
            # The English wording of this message has no final newline.
            (["-a", "RB"], "Error checking algorithm value: algorithm must be one of (rb, rorb)"),
            (["-a", " rb"], "Error checking algorithm value: algorithm must be one of (rb, rorb)"),
        ]
        for flags, error in rows:
            with self.subTest(flags=flags):
                run = self.run_plugin("quillmar-create", "blue", "green", *flags)
                self.assertRun(run, 1, [fx.banner("create"), *(error + "\n").split("\n")])
        self.assertEqual([], self.service_requests())

    def test_french_translates_the_status_error_but_not_the_english_only_lines(self):
        french = {"LANG": "fr_FR.UTF-8"}
        self.svc.force(method="POST", status=200, json=fx.finished_record(DEP_ID))
        run = self.run_plugin("quillmar-create", "blue", "green", env=french)
        self.assertRun(run, 1, [
            "Exécution de la commande quillmar-create in org test-org / space dev-space as test-user...",
            "Creating deployment from blue to green in space space-guid-1, algorithm is 'rb'...",
            "FAILED",
            "Erreur de création du déploiement de déploiement : 200",
            "",
            "",
        ])
        self.assertEqual("fr", fx.service.header(self.svc.last_request(), "Accept-Language"))
        # The algorithm message has no French wording, so it keeps the id's final newline.
        run = self.run_plugin("quillmar-create", "blue", "green", "-a", "x", env=french)
        self.assertEqual("Error checking algorithm value: algorithm must be one of (rb, rorb)\n\n",
                         run.stdout.split("\n", 1)[1])

    def test_colours_mark_the_names_in_the_opening_line(self):
        self.svc.force(method="POST", status=201, json=fx.finished_record(DEP_ID))
        run = self.run_plugin("quillmar-create", "blue", "green", env={"CF_COLOR": "true"})
        lines = run.stdout.split("\n")
        self.assertEqual("Creating deployment from %s to %s in space %s, algorithm is '%s'..."
                         % (fx.bold(36, "blue"), fx.bold(36, "green"), fx.bold(36, "space-guid-1"),
                            fx.bold(36, "rb")), lines[1])
        self.assertEqual(fx.bold(32, "OK"), lines[2])
        self.assertEqual("Created deployment", lines[-2])


class AdvanceTest(fx.CommandTestCase):
    def seed_testing(self, label="rel", autotransition=False, **extra):
        fields = dict(label=label, group_A="blue", group_B="green", current_phase=2, phases=fx.TESTING_PHASES,
                      autotransition=autotransition)
        fields.update(extra)
        return self.seed(**fields)

    def test_manual_deployment_steps_by_its_id(self):
        dep = self.seed_testing(label="web 1/2")
        run = self.run_plugin("quillmar-advance", "web 1/2")
        self.assertRun(run, 0, [fx.banner("advance"), "Advancing deployment web 1/2 / space space-guid-1...", "OK",
                                ""])
        lookup, step = self.svc.requests()
        self.assertEqual(("GET", "/v1/space-guid-1/update/web%201%2F2/"), (lookup["method"], lookup["raw_path"]))
        self.assertHeaders(lookup, fx.standard_headers())
        self.assertEqual(("PUT", "/v1/space-guid-1/update/%s/action/step/" % dep["_id"]),
                         (step["method"], step["raw_path"]))
        self.assertEqual('{"from_phase":2,"to_phase":3,"step_type":"normal"}', fx.body_of(step))
        self.assertHeaders(step, fx.standard_headers(content_type="application/json"))

    def test_force_flag_alone_decides_fast_forward(self):
        rows = [(False, ["-f"]), (True, ["-f"]), (True, ["--force"]), (True, ["-force=false", "-f=true"])]
        for automatic, flags in rows:
            with self.subTest(automatic=automatic, flags=flags):
                self.svc.clear_log()
                dep = self.seed_testing(label="", autotransition=automatic)
                run = self.run_plugin("quillmar-advance", dep["_id"], *flags)
                self.assertRun(run, 0, [fx.banner("advance"),
                                        "Advancing deployment %s / space space-guid-1..." % dep["_id"], "OK", ""])
                step = self.svc.last_request()
                self.assertEqual('{"from_phase":2,"to_phase":3,"step_type":"fast-forward"}', fx.body_of(step))

    def test_refusals_send_no_step(self):
        self.seed_testing(label="auto", autotransition=True)
        self.seed_testing(label="done", current_phase=4, status="COMPLETED", phases=fx.FINISHED_PHASES)
        rows = [
            (["auto"], "Error in step command: Must supply -force option when Deployment has autotransition == true"),
            (["auto", "-f=false"],
             "Error in step command: Must supply -force option when Deployment has autotransition == true"),
            (["done"], "Error trying to advance phase: Illegal step specification, cannot step from final phase"),
            (["nope"], "Error trying to advance phase: Deployment nope not found"),
        ]
        for args, error in rows:
            with self.subTest(args=args):
                self.svc.clear_log()
                run = self.run_plugin("quillmar-advance", *args)
                self.assertRun(run, 1, [fx.banner("advance"), error, "", ""])
                self.assertEqual([("GET", "/v1/space-guid-1/update/%s/" % args[0])], self.service_requests())

    def test_refused_step_prints_failed_after_the_opening_line(self):
        self.seed_testing(status="PAUSED")
        run = self.run_plugin("quillmar-advance", "rel")
        self.assertRun(run, 1, [fx.banner("advance"), "Advancing deployment rel / space space-guid-1...", "FAILED",
                                "Deployment is PAUSED", ""])

    def test_french_messages(self):
        self.seed_testing(label="auto", autotransition=True)
        french = {"LANG": "fr_FR.UTF-8"}
        run = self.run_plugin("quillmar-advance", "auto", env=french)
        self.assertRun(run, 1, [
            "Exécution de la commande quillmar-advance in org test-org / space dev-space as test-user...",
            "Erreur dans la commande de passage de phase : l'option -force est obligatoire lorsque le déploiement "
            "a autotransition == true",
            "",
            "",
        ])
        run = self.run_plugin("quillmar-advance", "auto", "-f", env=french)
        self.assertEqual(["Passage à la phase suivante du déploiement auto / espace space-guid-1...", "OK", ""],
                         run.stdout.split("\n")[1:])


class RollbackTest(fx.CommandTestCase):
    def setUp(self):
        super().setUp()
        # The rollback stays under way while the test reads the record back.
        self.svc.configure(abort_seconds=600)
        self.dep = self.seed(label="rel", group_A="blue", group_B="green", current_phase=2, phases=fx.TESTING_PHASES,
                             routes=["rel.example.test"])
        self.by_label = ("GET", "/v1/space-guid-1/update/rel/")
        self.abort = ("PUT", "/v1/space-guid-1/update/%s/action/abort/" % self.dep["_id"])
        self.reread = ("GET", "/v1/space-guid-1/update/%s/" % self.dep["_id"])

    def test_aborts_by_id_and_prints_the_record_right_after_ok(self):
        run = self.run_plugin("quillmar-rollback", "rel")
        self.assertRun(run, 0, [
            fx.banner("rollback"),
            "Rolling back deployment rel / space space-guid-1...",
            "OK",
            "label: rel",
            "space: dev-space",
            "routes: rel.example.test",
            "phase: test",
            "start group: blue app (2)",
            "successor group: green app (2)",
            "algorithm: rb",
            "deployment id: " + self.dep["_id"],
            "transition type: manual",
            "rampup duration: completed in 5m",
            "test duration: starting",
            "rampdown duration: 5m",
            "status: rolling back",
            "status messages: <none>",
            "",
        ])
        self.assertEqual([self.by_label, self.abort, self.reread], self.service_requests())
        abort = self.svc.requests()[1]
        self.assertEqual('{"from_phase":2}', fx.body_of(abort))
        self.assertHeaders(abort, fx.standard_headers(content_type="application/json"))

    def test_failures_and_where_failed_is_printed(self):
        rows = [
            # (forced answer, label, expected stdout after the banner, requests)
            (None, "nope", ["FAILED", "Deployment nope not found", ""],
             [("GET", "/v1/space-guid-1/update/nope/")]),
            (dict(method="PUT", status=409, json={"message": "Deployment is COMPLETED"}), "rel",
             ["FAILED", "Deployment is COMPLETED", ""], [self.by_label, self.abort]),
            # A redirect the client does not follow is no acceptance: no opening line, no FAILED.
            (dict(method="PUT", status=302), "rel",
             ["Error rolling back deployment (%s)" % self.dep["_id"], "", ""], [self.by_label, self.abort]),
            (dict(method="PUT", status=307, redirect="/elsewhere/"), "rel",
             ["Error rolling back deployment (%s)" % self.dep["_id"], "", ""], [self.by_label, self.abort]),
            (dict(method="GET", path=self.reread[1], status=500, json={"message": "read failed"}), "rel",
             ["Rolling back deployment rel / space space-guid-1...", "FAILED", "read failed", ""],
             [self.by_label, self.abort, self.reread]),
        ]
        for forced, label, lines, requests in rows:
            with self.subTest(forced=forced, label=label):
                self.svc.clear_log()
                self.svc.clear_forced()
                if forced:
                    self.svc.force(**forced)
                run = self.run_plugin("quillmar-rollback", label)
                self.assertRun(run, 1, [fx.banner("rollback"), *lines])
                self.assertEqual(requests, self.service_requests())


if __name__ == "__main__":
    unittest.main()
