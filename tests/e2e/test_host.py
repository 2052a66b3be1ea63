"""The plug-in and its host layer under a Go host that serves net/rpc as the cf host does."""

import socket
import unittest

import harness

COMMAND_KEYS = ["service-info", "create", "advance", "rollback", "pause", "resume", "list", "show", "delete",
                "check-phase", "check-status"]

COMMON_OPTIONS = {
    "-verbose, -v": "Show REST communication with service as it is performed. Defaults to value of CF_TRACE "
                    "environment variable.",
    "-service-endpoint": "Override $CF_QUILLMAR_ENDPOINT with scheme://hostname:port of the quillmar service.",
    "-timeout, -to TIME": "The amount of time before command times out.  Can be specified using 's', 'm', or 'h'.",
}

CONTINUED = "\n" + " " * 39
TIME_FASHION = ("Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours "
                "and 30 minutes, 100s for 100 seconds.")

EXPECTED_COMMANDS = {
    "quillmar-service-info": (
        "Reports version information about the CLI and Quillmar service. It also reports the cloud back ends "
        "enabled by the Quillmar service instance.",
        "  cf quillmar-service-info",
        COMMON_OPTIONS),
    "quillmar-create": (
        "Initiates a deployment. The create command is the only command you need to know to get started. By "
        "default it will map and scale the new group, unmap the old group, and scale down the old group without "
        "your intervention.",
        "  cf quillmar-create <original_version> <new_version>",
        {**COMMON_OPTIONS,
         "-label, -l": "Specifies a label to refer to the deployment in subsequent commands.",
         "-description, -d DESCRIPTION": "Specifies freeform text that describes the deployment.",
         "-manual, -m": "Turns off auto-transition and waits for quillmar-advance command to transition to the "
                        "next phase.",
         "-quiet, -q": "Only displays the newly created deployment's ID.",
         "-rampup, -u TIME": CONTINUED.join([
             "Specifies the duration, in seconds, of the ramp-up phase of SUCCESSOR.",
             "Time can also be specified in this fashion: 30m for 30 minutes, 15h for 15 hours, 5.5h for 5 hours "
             "and 30 minutes,",
             "100s for 100 seconds.",
             "(If not specified, 300s will be used.)"]),
         "-test, -t TIME": CONTINUED.join([
             "Specifies the duration, in seconds, of the test phase of SUCCESSOR.",
             TIME_FASHION,
             "(If not specified, 900s will be used.)"]),
         "-rampdown, -w TIME": CONTINUED.join([
             "Specifies the duration, in seconds, of the ramp-down phase of SUCCESSOR.",
             TIME_FASHION,
             "(If not specified, 300s will be used.)"]),
         "-algorithm, -a [rb|rorb]": CONTINUED.join([
             "Specifies how the origin/destination apps or container groups are scaled during the rampup phase.",
             "Possible values are:",
             "rb:   red/black. You need the resources for 2*n instances. Since original version and new version "
             "run all instances at the same time.",
             "rorb: resource optimized red/black. You need the resources for n+1 instances. Whenever an instance "
             "of the new version is started, an instance of the original version is removed.",
             "(If not specified, rb will be used.)"]),
         }),
    "quillmar-advance": (
        "Advances a deployment to the next phase.  It is not to be used when autotransition is turned on unless "
        "the --force option is used.",
        "  cf quillmar-advance [<label|id>]",
        {**COMMON_OPTIONS, "-force, -f": "Forces advancement regardless of deployment state."}),
    "quillmar-list": (
        "Shows all active deployments in a Cirrowen space.",
        "  cf quillmar-list",
        {**COMMON_OPTIONS, "-quiet, -q": "Suppresses most output",
         "-all, -a": "Shows all deployments, including the completed ones."}),
    "quillmar-show": (
        "Shows information for a specific deployment.",
        "\n".join(["  cf quillmar-show [<label|id>]",
                   "",
                   " " * 6 + "label|id : Specify deployment label or id to be shown.",
                   " " * 17 + "If you need to look up the deployment ID or label,",
                   " " * 17 + "you can run the cf quillmar-list --all command."]),
        COMMON_OPTIONS),
    "quillmar-check-status": (
        "Queries what the current deployment status is, or check if the current deployment's status matches the "
        "expected status.",
        "  cf quillmar-check-status [<label|id>]",
        {**COMMON_OPTIONS,
         "-wait, -w TIME": "Waits for up to TIME to be achieved.",
         "-quiet, -q": "Just waits, doesn't show anything.",
         "-status, -s PHASE": "Where PHASE is either in_progress, paused, completed, rolling_back, rolled_back, or "
                              "failed.  Specifies the expected status for a deployment."}),
}

HOST_CALLS = ["CliRpcCmd.ApiEndpoint", "CliRpcCmd.AccessToken", "CliRpcCmd.Username", "CliRpcCmd.GetCurrentOrg"]
RED = "\x1b[1;31m{}\x1b[0m"


def closed_port():
    """A local port nobody listens on (taken and given back at once)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class MetadataTest(unittest.TestCase):
    def test_metadata_arrives_intact(self):
        run = harness.run_plugin(["SendMetadata"])
        self.assertEqual((run.status, run.stdout, run.stderr), (0, "", ""))
        self.assertEqual(run.methods, ["CliRpcCmd.SetPluginMetadata"])
        metadata = run.metadata
        self.assertEqual(metadata["Name"], "quillmar")
        self.assertEqual(metadata["Version"], {"Major": 0, "Minor": 1, "Build": harness.build_number()})
        self.assertEqual(metadata["MinCliVersion"], {"Major": 0, "Minor": 0, "Build": 0})
        self.assertEqual(metadata["LibraryVersion"], {"Major": 0, "Minor": 0, "Build": 0})
        commands = metadata["Commands"]
        self.assertEqual([c["Name"] for c in commands], ["quillmar-" + key for key in COMMAND_KEYS])
        self.assertEqual({c["Alias"] for c in commands}, {""})
        by_name = {c["Name"]: c for c in commands}
        for name, (help_text, usage, options) in EXPECTED_COMMANDS.items():
            with self.subTest(command=name):
                self.assertEqual(by_name[name]["HelpText"], help_text)
                self.assertEqual(by_name[name]["UsageDetails"]["Usage"], usage)
                self.assertEqual(by_name[name]["UsageDetails"]["Options"], options)
        for command in commands:
            with self.subTest(common_options=command["Name"]):
                self.assertLessEqual(COMMON_OPTIONS.items(), command["UsageDetails"]["Options"].items())

    def test_refused_metadata_ends_with_status_1(self):
        run = harness.run_plugin(["SendMetadata"], host={"reject-metadata": True})
        self.assertEqual((run.status, run.stdout), (1, ""))
        self.assertEqual(run.methods, ["CliRpcCmd.SetPluginMetadata"])

    def test_metadata_request_is_exactly_one_word(self):
        run = harness.run_plugin(["SendMetadata", "extra"])
        self.assertEqual(run.status, 1)
        self.assertEqual(run.stdout, "Unexpected subcommand SendMetadata, try --help to see subcommands\n")
        self.assertEqual(run.methods, HOST_CALLS)
        self.assertIsNone(run.metadata)


class DispatchUnderTheHostTest(unittest.TestCase):
    def test_uninstall_notice_ends_with_0_after_the_four_host_calls(self):
        # A logged-out user's token call fails; the host then stops an upgrade when the
        # old copy's uninstall step fails, leaving no plug-in at all.
        failing = {"api-endpoint-error": "no endpoint", "token-error": "not a compact JWS", "user-error": "no user",
                   "org-error": "no org"}
        for host in [{}, failing]:
            with self.subTest(host=host):
                run = harness.run_plugin(["CLI-MESSAGE-UNINSTALL"], host=host)
                self.assertEqual((run.status, run.stdout, run.stderr), (0, "", ""))
                self.assertEqual(run.methods, HOST_CALLS)

    def test_unknown_commands(self):
        for typed, key in [("quillmar-Show", "Show"), ("quillmar-help", "help"), ("", "")]:
            with self.subTest(typed=typed):
                run = harness.run_plugin([typed, "label"])
                self.assertEqual(run.status, 1)
                self.assertEqual(run.stdout, f"Unexpected subcommand {key}, try --help to see subcommands\n")
                self.assertEqual(run.methods, HOST_CALLS)

    def test_host_without_api_endpoint(self):
        message = "cf version 6.11.2 or higher required for quillmar plugin."
        for env, printed in [({}, message), ({"CF_COLOR": "true"}, RED.format(message))]:
            with self.subTest(env=env):
                run = harness.run_plugin(["quillmar-show"], host={"no-api-endpoint-method": True}, env=env)
                self.assertEqual((run.status, run.stdout), (1, printed + "\n"))
                self.assertEqual(run.methods, ["CliRpcCmd.ApiEndpoint"])

    def test_failing_access_token(self):
        for typed in ["quillmar-show", "quillmar-list"]:
            with self.subTest(typed=typed):
                run = harness.run_plugin([typed], host={"token-error": "token refresh failed %s"})
                self.assertEqual((run.status, run.stdout), (1, "token refresh failed %s\n\n"))
                self.assertEqual(run.methods, ["CliRpcCmd.ApiEndpoint", "CliRpcCmd.AccessToken"])


class StartWithoutHostTest(unittest.TestCase):
    def test_no_port_argument(self):
        run = harness.run_directly([])
        self.assertEqual((run.status, run.stdout), (1, "This cf CLI plugin is not intended to be run on its own\n"))

    def test_unreachable_or_invalid_port(self):
        port = closed_port()
        cases = [
            ([str(port), "quillmar-show"], f"dial tcp 127.0.0.1:{port}: connect: connection refused\n"),
            ([str(port), "SendMetadata"], f"dial tcp 127.0.0.1:{port}: connect: connection refused\n"),
            (["localhost:80", "SendMetadata"], "dial tcp: address 127.0.0.1:localhost:80: invalid port\n"),
        ]
        for args, printed in cases:
            with self.subTest(args=args):
                run = harness.run_directly(args)
                self.assertEqual((run.status, run.stdout), (1, printed))


class HostConnectionTest(unittest.TestCase):
    """A minimal probe plug-in prints what each host operation answered."""

    def probe(self, args, host=None, env=None):
        return harness.run_plugin(args, host=host, env=env, binary=harness.probe_binary())

    def test_answers_reach_the_plug_in(self):
        host = {"api-endpoint": "https://api.example.com", "token": "bearer abc", "user": "jane",
                "org": "my-org", "org-guid": "6f0c1a2b"}
        expected = ("args: [probe-run] [a b] [-v]\n"
                    "ApiEndpoint value=https://api.example.com\n"
                    "AccessToken value=bearer abc\n"
                    "Username value=jane\n"
                    "GetCurrentOrg name=my-org guid=6f0c1a2b\n"
                    "TypeName *plugin.RpcCliConnection\n")
        for shape in [{}, {"flat-org": True}]:
            with self.subTest(shape=shape):
                run = self.probe(["probe-run", "a b", "-v"], host={**host, **shape})
                self.assertEqual((run.status, run.stdout, run.stderr), (0, expected, ""))
                self.assertEqual(run.methods, HOST_CALLS)

    def test_empty_answers_and_failures(self):
        host = {"api-endpoint": None, "token": None, "user": None, "org": None, "org-guid": None}
        run = self.probe(["probe-run"], host=host)
        self.assertIn("ApiEndpoint value=\nAccessToken value=\nUsername value=\nGetCurrentOrg name= guid=\n",
                      run.stdout)

        failing = {"api-endpoint-error": "e1", "token-error": "not logged in", "user-error": "e3",
                   "org-error": "e4"}
        run = self.probe(["probe-run"], host=failing)
        self.assertIn("ApiEndpoint value= error=e1\nAccessToken value= error=not logged in\n"
                      "Username value= error=e3\nGetCurrentOrg name= guid= error=e4\n", run.stdout)

        run = self.probe(["probe-run"], host={"no-api-endpoint-method": True})
        self.assertIn("ApiEndpoint value= error=rpc: can't find method CliRpcCmd.ApiEndpoint\n"
                      "AccessToken value=bearer test-token\n", run.stdout)
        self.assertEqual(run.status, 0)

    def test_minimum_host_version(self):
        env = {"QUILLMAR_PROBE_MIN_CLI_VERSION": "6.7.0"}
        run = self.probe(["probe-run"], host={"cli-version": "6.53.0"}, env=env)
        self.assertEqual(run.status, 0)
        self.assertEqual(run.methods, ["CliRpcCmd.IsMinCliVersion"] + HOST_CALLS)
        self.assertTrue(run.stdout.startswith("args: [probe-run]\n"))

        run = self.probe(["probe-run"], host={"cli-version": "6.6.9"}, env=env)
        self.assertEqual((run.status, run.stdout),
                         (0, "Minimum CLI version 6.7.0 is required to run this plugin command\n\n"))
        self.assertEqual(run.methods, ["CliRpcCmd.IsMinCliVersion"])

        run = self.probe(["probe-run"], host={"cli-version": "bad"}, env=env)
        self.assertEqual((run.status, run.stdout), (1, 'invalid version "bad"\n'))

        # The metadata request never asks for the host version.
        run = self.probe(["SendMetadata"], env=env)
        self.assertEqual(run.status, 0)
        self.assertEqual(run.methods, ["CliRpcCmd.SetPluginMetadata"])
        self.assertEqual(run.metadata["MinCliVersion"], {"Major": 6, "Minor": 7, "Build": 0})
        self.assertEqual(run.metadata["Commands"][0]["Alias"], "pr")
        self.assertIsNone(run.metadata["Commands"][0]["UsageDetails"]["Options"])


if __name__ == "__main__":
    unittest.main()
