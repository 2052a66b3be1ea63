"""The common flag handling as users meet it through the commands: the built plug-in
under the Go host, with the simulated service standing by to show nothing was asked."""

import json
import os
import unittest

import commands_fixture as fx

SHOW_USAGE = "\n".join([
    "  cf quillmar-show [<label|id>]",
    "",
    " " * 6 + "label|id : Specify deployment label or id to be shown.",
    " " * 17 + "If you need to look up the deployment ID or label,",
    " " * 17 + "you can run the cf quillmar-list --all command.",
])
CREATE_USAGE = "  cf quillmar-create <original_version> <new_version>"
LIST_USAGE = "  cf quillmar-list"

TIME_FASHION = (" Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours and "
                "30 minutes, 100s for 100 seconds.")
TEST_HELP = "The duration, in seconds, of the test phase of SUCCESSOR." + TIME_FASHION
RAMPDOWN_HELP = "The duration, in seconds, of the rampdown phase of SUCCESSOR." + TIME_FASHION
ALGORITHM_HELP = (
    "Specifies how the origin/destination apps or container groups are scaled during the rampup phase.\n"
    " Possible values are:\n"
    "  rb:   red/black. You need the resources for 2*n instances. Since original version and new version run all "
    "instances at the same time.\n"
    "  rorb: resource optimized red/black. You need the resources for n+1 instances. Whenever an instance of the new "
    "version is started, an instance of the original version is removed.\n"
    " (If not specified, rb will be used.)")
QUIET_HELP = "On success, return limited information, e.g. the new deployment's uuid"


def common_listing(endpoint):
    """The listing lines of the common flags, keyed by flag name."""
    verbose = ("false", "show REST communication with service as it is performed. Defaults to value of CF_TRACE "
                        "environment variable.")
    timeout = ("55s", "The amount of time before command times out.  Can be specified using 's', 'm', or 'h'.")
    defaults = ("false", "print the default flag values and exit without executing the command")
    return {
        "pd": "  -pd=%s: %s (shorthand)\n" % defaults,
        "print-defaults": "  -print-defaults=%s: %s\n" % defaults,
        "service-endpoint": '  -service-endpoint="%s": override $CF_QUILLMAR_ENDPOINT with scheme://hostname:port of '
                            'the quillmar service\n' % endpoint,
        "timeout": "  -timeout=%s: %s\n" % timeout,
        "to": "  -to=%s: %s (shorthand)\n" % timeout,
        "v": "  -v=%s: %s (shorthand)\n" % verbose,
        "verbose": "  -verbose=%s: %s\n" % verbose,
    }


def listing(own, endpoint):
    """Every flag's line in byte order of the names."""
    lines = dict(common_listing(endpoint))
    lines.update(own)
    return "".join(lines[name] for name in sorted(lines, key=lambda n: n.encode()))


def create_listing():
    def text(name, default, usage):
        return "  -%s=\"%s\": %s\n" % (name, default, usage)

    def boolean(name, usage):
        return "  -%s=false: %s\n" % (name, usage)

    own = {}
    for long, short, default, usage in [
            ("rampup", "u", "300s", "The duration of the rampup phase of SUCCESSOR."),
            ("test", "t", "900s", TEST_HELP),
            ("rampdown", "w", "300s", RAMPDOWN_HELP),
            ("label", "l", "", "A label to refer to the deployment in subsequent commands."),
            ("description", "d", "", " Freeform text describing the deployment."),
            ("algorithm", "a", "rb", ALGORITHM_HELP)]:
        own[long] = text(long, default, usage)
        own[short] = text(short, default, usage + " (shorthand)")
    for long, short, usage in [
            ("manual", "m", "Wait for `cf quillmar-advance` to transition to the next phase.  Turn off "
                            "auto-transition."),
            ("quiet", "q", QUIET_HELP)]:
        own[long] = boolean(long, usage)
        own[short] = boolean(short, usage + " (shorthand)")
    return own


class PositionalArgumentsTest(fx.CommandTestCase):
    def test_missing_and_surplus_words_show_the_usage(self):
        expected_missing = "Error parsing command line, expected %d arguments.\n\nUsage:\n\n%s\n"
        surplus = "Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n%s\n"
        rows = [
            # Commands that add a newline to the handling's error show an empty line after it.
            (["quillmar-show"], expected_missing % (1, SHOW_USAGE) + "\n"),
            (["quillmar-create", "blue"], expected_missing % (2, CREATE_USAGE) + "\n"),
            (["quillmar-delete"], expected_missing % (1, "  cf quillmar-delete [<label|id>]") + "\n"),
            (["quillmar-show", "web", "extra"], surplus % SHOW_USAGE + "\n"),
            (["quillmar-pause", "web", "-v", "x"], None),
            (["quillmar-create", "blue", "green", "-q", "false"], surplus % CREATE_USAGE + "\n"),
            # list returns the error unchanged.
            (["quillmar-list", "-a", "false"], surplus % LIST_USAGE),
            (["quillmar-list", "--", "x"], surplus % LIST_USAGE),
        ]
        for args, error in rows:
            with self.subTest(args=args):
                run = self.run_plugin(*args)
                self.assertEqual(1, run.status)
                if error is None:
                    # A changed verbose flag sets up the trace before the surplus word is refused.
                    self.assertTrue(run.stdout.startswith(
                        "-v/--verbose flag is deprecated; use CF_TRACE environment variable\n"), run.stdout)
                    self.assertTrue(run.stdout.endswith(
                        surplus % "  cf quillmar-pause [<label|id>]" + "\n\n"), run.stdout)
                else:
                    self.assertEqual((error + "\n", ""), (run.stdout, run.stderr))
        self.assertEqual([], self.service_requests())

    def test_a_word_before_the_flags_is_the_label_even_with_a_dash(self):
        self.seed_finished(label="-v")
        run = self.run_plugin("quillmar-show", "-v")
        self.assertEqual((0, "Showing status for deployment -v / space space-guid-1..."),
                         (run.status, run.stdout.split("\n")[1]))
        self.assertEqual([("GET", "/v1/space-guid-1/update/-v/")], self.service_requests())

    def test_unknown_flag_writes_the_listing_to_standard_error(self):
        run = self.run_plugin("quillmar-delete", "web", "-x")
        self.assertEqual(1, run.status)
        own = {"force": "  -force=false: Allow deletion of deployments that have not yet finished.\n",
               "f": "  -f=false: Force regardless of deployment state. (shorthand)\n"}
        self.assertEqual("flag provided but not defined: -x\nUsage of delete:\n" + listing(own, self.svc.url),
                         run.stderr)
        self.assertEqual("Error parsing command line: flag provided but not defined: -x\n\nUsage:\n"
                         "  cf quillmar-delete [<label|id>]\n\n\n", run.stdout)


class PrintDefaultsTest(fx.CommandTestCase):
    def test_listing_on_standard_output_and_status_0_without_a_space(self):
        list_own = {
            "all": "  -all=true: Show all deployments, including the completed ones.\n",
            "a": "  -a=true: Show all deployments, including the completed ones. (shorthand)\n",
            "quiet": "  -quiet=false: %s\n" % QUIET_HELP,
            "q": "  -q=false: %s (shorthand)\n" % QUIET_HELP,
        }
        advance_own = {
            "force": "  -force=false: Will force a step even if autotransition is true (fast-forward behavior)\n",
            "f": "  -f=false: Force regardless of deployment state. (shorthand)\n",
        }
        rows = [
            (["quillmar-list", "-pd"], list_own),
            (["quillmar-create", "blue", "green", "--print-defaults"], create_listing()),
            (["quillmar-advance", "x", "-pd=true"], advance_own),
            (["quillmar-rollback", "x", "-pd"], {}),
            (["quillmar-service-info", "-pd"], {}),
        ]
        for args, own in rows:
            with self.subTest(args=args):
                for config in (fx.harness.DEFAULT_CONFIG, {}):
                    run = self.run_plugin(*args, config=config)
                    self.assertEqual((0, listing(own, self.svc.url), ""), (run.status, run.stdout, run.stderr))
        self.assertEqual([], self.service_requests())

    def test_surplus_word_wins_over_the_listing(self):
        run = self.run_plugin("quillmar-list", "-pd", "x")
        self.assertEqual((1, "Error parsing command line, positional argument(s) unexpected.\n\nUsage:\n"
                             "  cf quillmar-list\n\n"), (run.status, run.stdout))


class RequiredValuesTest(fx.CommandTestCase):
    def test_empty_or_minus_one_values_are_reported_per_name(self):
        rows = [
            (["-test", "-1"], ["-t: %s (shorthand)" % TEST_HELP, "-test: " + TEST_HELP]),
            # w is exempt by itself, so rampdown is reported once, by its long name.
            (["-w="], ["-rampdown: " + RAMPDOWN_HELP]),
            (["-a", ""], ["-a: %s (shorthand)" % ALGORITHM_HELP, "-algorithm: " + ALGORITHM_HELP]),
            # Label and description may be empty.
            (["-l", "", "-d", "", "-u", "-1"], ["-rampup: The duration of the rampup phase of SUCCESSOR.",
                                                "-u: The duration of the rampup phase of SUCCESSOR. (shorthand)"]),
        ]
        for flags, missing in rows:
            with self.subTest(flags=flags):
                run = self.run_plugin("quillmar-create", "blue", "green", *flags)
                self.assertEqual((1, "".join("Missing value for argument %s\n" % m for m in missing)),
                                 (run.status, run.stdout))
        self.assertEqual([], self.service_requests())


class ConfigurationTest(fx.CommandTestCase):
    def test_no_targeted_space(self):
        rows = [
            ({}, ["quillmar-show", "web"], "You must log in to Cirrowen.\n\n"),
            ({"SpaceFields": {"Guid": "space-guid-1", "Name": ""}}, ["quillmar-delete", "web"],
             "You must log in to Cirrowen.\n\n"),
            ({"SpaceFields": {"Guid": "", "Name": "dev-space"}}, ["quillmar-list"], "You must log in to Cirrowen.\n"),
        ]
        for config, args, stdout in rows:
            with self.subTest(args=args):
                run = self.run_plugin(*args, config=config)
                self.assertEqual((1, stdout), (run.status, run.stdout))
        self.assertEqual([], self.service_requests())

    def test_unreadable_configuration_file(self):
        # No file at all, a file cut off, a member of the wrong kind.
        for text in (None, '{"SpaceFields": ', '{"Locale": 5}'):
            with self.subTest(config_text=text):
                run = self.run_plugin("quillmar-show", "web", config=None, config_text=text)
                self.assertEqual(1, run.status)
                self.assertTrue(run.stdout.startswith("Error getting cf config: "), run.stdout)
                self.assertTrue(run.stdout.endswith("\n\n"), run.stdout)
                self.assertEqual(2, run.stdout.count("\n"), run.stdout)
        self.assertEqual([], self.service_requests())

    def test_the_file_is_read_where_the_host_keeps_it(self):
        self.seed_finished(label="web")
        other_space = json.dumps({"SpaceFields": {"Guid": "stale-guid", "Name": "stale-space"}})
        rows = [
            # The host's place wins over a stale copy left directly in CF_HOME.
            ("host's place, stale copy beside it", {"files": {"cf-home/config.json": other_space}}),
            # A set-up made for the old place alone keeps working.
            ("old place alone", {"config_path": "config.json"}),
        ]
        for name, kwargs in rows:
            with self.subTest(name):
                run = self.run_plugin("quillmar-show", "web", **kwargs)
                self.assertEqual(0, run.status, run.stdout)
                self.assertEqual([fx.banner("show"), "Showing status for deployment web / space space-guid-1..."],
                                 run.stdout.split("\n")[:2])
                self.assertEqual(("GET", "/v1/space-guid-1/update/web/"), self.service_requests()[-1])

    def test_a_missing_file_is_named_at_the_hosts_place(self):
        run = self.run_plugin("quillmar-show", "web", config=None)
        self.assertEqual(1, run.status)
        self.assertRegex(run.stdout, r"^Error getting cf config: Error trying to access cf config.json file: "
                                     r"open /\S+/cf-home/\.cf/config\.json: no such file or directory\n\n$")

    def test_what_is_not_a_regular_file_is_refused_at_once(self):
        # A pipe without a writer would block a reading open; /dev/zero never ends. The
        # harness's time-out stands for "hangs".
        def fifo(home):
            os.makedirs(os.path.join(home, "cf-home", ".cf"))
            os.mkfifo(os.path.join(home, "cf-home", ".cf", "config.json"))

        def zero(home):
            os.makedirs(os.path.join(home, "cf-home", ".cf"))
            os.symlink("/dev/zero", os.path.join(home, "cf-home", ".cf", "config.json"))

        for name, prepare in (("fifo", fifo), ("link to /dev/zero", zero)):
            with self.subTest(name):
                run = self.run_plugin("quillmar-show", "web", config=None, prepare=prepare, timeout=30)
                self.assertEqual(1, run.status, run.stdout + run.stderr)
                self.assertRegex(run.stdout, r"^Error getting cf config: Error trying to access cf config.json "
                                             r"file: open /\S+/cf-home/\.cf/config\.json: not a regular file\n\n$")
        self.assertEqual([], self.service_requests())

    def test_unsupported_locale_warns_before_the_banner(self):
        self.seed_finished(label="web")
        warning = "Using en_US because the configured locale is not supported: "
        rows = [
            ({"LANG": "de_DE.UTF-8"}, fx.harness.DEFAULT_CONFIG, "de_DE.UTF-8"),
            ({}, dict(fx.harness.DEFAULT_CONFIG, Locale="de"), "de"),
        ]
        for env, config, named in rows:
            with self.subTest(named=named):
                run = self.run_plugin("quillmar-show", "web", env=env, config=config)
                self.assertEqual([warning + named, fx.banner("show"),
                                  "Showing status for deployment web / space space-guid-1...", "OK"],
                                 run.stdout.split("\n")[:4])
                self.assertEqual("en", fx.service.header(self.svc.last_request(), "Accept-Language"))
        # Quiet mode prints neither the warning nor the banner.
        run = self.run_plugin("quillmar-list", "-q", env={"LANG": "C"})
        self.assertEqual(1, len(run.stdout.split("\n")) - 1, run.stdout)


class TraceTest(fx.CommandTestCase):
    def setUp(self):
        super().setUp()
        self.seed_finished(label="web")

    def assertTraceOfShow(self, trace):
        self.assertIn("curl -s -L -X GET ", trace)
        self.assertIn(" %s/v1/space-guid-1/update/web/\n\n" % self.svc.url, trace)
        self.assertIn("-H 'Authorization: [PRIVATE DATA HIDDEN]'", trace)
        self.assertIn("REQUEST: [", trace)
        self.assertIn("RESPONSE: [", trace)
        self.assertIn("\nCompleted command quillmar-show", trace)
        self.assertNotIn("test-token", trace)

    def test_verbose_flag_is_deprecated_and_traces_to_standard_output(self):
        run = self.run_plugin("quillmar-show", "web", "-v")
        self.assertEqual(0, run.status)
        lines = run.stdout.split("\n")
        self.assertEqual(["-v/--verbose flag is deprecated; use CF_TRACE environment variable", fx.banner("show")],
                         lines[:2])
        self.assertTraceOfShow(run.stdout)

    def test_trace_to_a_file(self):
        run = self.run_plugin("quillmar-show", "web", env={"CF_TRACE": "trace/cf.log"},
                              collect=("trace/cf.log", "trace"))
        self.assertEqual(0, run.status)
        # It holds request and answer bodies: the user's alone, whatever the umask.
        self.assertEqual({"trace/cf.log": 0o600, "trace": 0o700}, run.modes)
        # Standard output is untouched by the trace.
        self.assertEqual([fx.banner("show"), "Showing status for deployment web / space space-guid-1...", "OK", ""],
                         run.stdout.split("\n")[:4])
        self.assertNotIn("REQUEST", run.stdout)
        self.assertTraceOfShow(run.files["trace/cf.log"])

    def test_verbose_flag_wins_over_a_trace_file(self):
        run = self.run_plugin("quillmar-show", "web", "--verbose", env={"CF_TRACE": "trace/cf.log"},
                              collect=("trace/cf.log",))
        self.assertEqual(0, run.status)
        self.assertTrue(run.stdout.startswith("-v/--verbose flag is deprecated"), run.stdout)
        self.assertTraceOfShow(run.stdout)
        self.assertIsNone(run.files["trace/cf.log"])


if __name__ == "__main__":
    unittest.main()
