"""What the command suites share: a simulated service per test, a run of the plug-in
pointed at it, fixed deployment records whose printed form does not depend on the
clock, and the exact lines those records print as."""

import base64
import json
import unittest

import harness
import service

SPACE_GUID = "space-guid-1"
SPACE_NAME = "dev-space"
TOKEN = "bearer test-token"


def banner(command, space=SPACE_NAME):
    return "Performing quillmar-%s command in org test-org / space %s as test-user..." % (command, space)


def bold(code, text):
    return "\x1b[1;%dm%s\x1b[0m" % (code, text)


def phase(number, start="", completion="", desired=0):
    return {"id": number, "start_time": start, "completion_time": completion, "desired_duration": desired}


# A finished deployment: every phase has run, so every progress text is fixed.
FINISHED_PHASES = [
    phase(0, "2024-03-01T10:00:00Z", "2024-03-01T10:00:00Z"),
    phase(1, "2024-03-01T10:00:00Z", "2024-03-01T10:05:00Z", 300),
    phase(2, "2024-03-01T10:05:00Z", "2024-03-01T10:20:00Z", 900),
    phase(3, "2024-03-01T10:20:00Z", "2024-03-01T11:21:30Z", 300),
    phase(4, "2024-03-01T11:21:30Z", "2024-03-01T11:21:30Z"),
]

# A deployment in its test phase, which starts far in the future: "starting" whatever
# the clock says, and the rampdown still ahead.
TESTING_PHASES = [
    phase(0, "2024-03-01T10:00:00Z", "2024-03-01T10:00:00Z"),
    phase(1, "2024-03-01T10:00:00Z", "2024-03-01T10:05:00Z", 300),
    phase(2, "2099-01-01T00:00:00Z", "", 900),
    phase(3, "", "", 300),
    phase(4),
]


def finished_record(dep_id="5e1f000000000000000000aa", label="web"):
    """A deployment record as the service would answer it, finished, with messages."""
    return {
        "_id": dep_id, "org_id": "org-guid-1", "org": "test-org", "space_id": SPACE_GUID, "space": SPACE_NAME,
        "backends": {"cirrowen_backend": "cf", "type": "APP", "cloud_backend": "cf-local"},
        "cloud_backend": "cf-local", "label": label, "description": "first rollout",
        "autotransition": False, "status": "COMPLETED", "current_phase": 4,
        "routes": ["a.example.test", "b.example.test"],
        "group_A": {"guid": "g-a", "uri": "/v2/apps/g-a", "label": "blue", "initial_size": 2, "current_size": 0,
                    "mapped": False},
        "group_B": {"guid": "g-b", "uri": "/v2/apps/g-b", "label": "green", "initial_size": 0,
                    "current_size": 2, "mapped": True},
        "phases": FINISHED_PHASES, "algorithm": "rorb",
        "status_messages": ["Rollout finished", "100% healthy"],
    }


def finished_record_lines(dep_id="5e1f000000000000000000aa", label="web"):
    """The printed form of finished_record, colours off."""
    return [
        "label: " + label,
        "description: first rollout",
        "space: " + SPACE_NAME,
        "routes: a.example.test,b.example.test",
        "phase: final",
        "start group: blue app (0)",
        "successor group: green app (2)",
        "algorithm: rorb",
        "deployment id: " + dep_id,
        "transition type: manual",
        "rampup duration: completed in 5m",
        "test duration: completed in 15m",
        "rampdown duration: completed in 1.0h",
        "status: completed",
        "status messages:",
        "Rollout finished",
        "100% healthy",
    ]


def body_of(request):
    """The request body exactly as received, as text."""
    return base64.b64decode(request["body_base64"]).decode("utf-8")


class CommandTestCase(unittest.TestCase):
    """Each test gets its own simulated service; the plug-in finds it through
    CF_QUILLMAR_ENDPOINT unless a test says otherwise."""

    maxDiff = None

    def setUp(self):
        self.svc = service.FakeService().start()
        self.addCleanup(self.svc.stop)

    def run_plugin(self, *args, env=None, **kwargs):
        environment = {"CF_QUILLMAR_ENDPOINT": self.svc.url}
        environment.update(env or {})
        return harness.run_plugin(list(args), env=environment, **kwargs)

    def service_requests(self):
        """(method, raw path) of every request the service received, in order."""
        return [(r["method"], r["raw_path"]) for r in self.svc.requests()]

    def assertLines(self, text, expected):
        self.assertEqual(expected, text.split("\n"))

    def assertRun(self, run, status, stdout_lines, stderr=""):
        """Exit status and every line of standard output (the last element is what
        follows the final newline, normally the empty text); standard error exactly."""
        self.assertEqual((status, stdout_lines, stderr), (run.status, run.stdout.split("\n"), run.stderr),
                         "\nstdout:\n%s\nstderr:\n%s" % (run.stdout, run.stderr))

    def assertHeaders(self, request, expected):
        """The four headers the plug-in sets, each present with this value or absent (None)."""
        got = {name: service.header(request, name) for name in expected}
        self.assertEqual(expected, got)

    def seed(self, **fields):
        return self.svc.seed(**fields)

    def seed_finished(self, label="web", **extra):
        fields = dict(label=label, group_A="blue", group_B="green", algorithm="rorb",
                      description="first rollout", current_phase=4, status="COMPLETED",
                      routes=["a.example.test", "b.example.test"],
                      status_messages=["Rollout finished", "100% healthy"], phases=FINISHED_PHASES)
        fields.update(extra)
        return self.seed(**fields)


class BothTransportsTestCase(unittest.TestCase):
    """A simulated service over http and one over https, shared by the tests."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.plain = service.FakeService().start()
        cls.secure = service.FakeService(tls=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.plain.stop()
        cls.secure.stop()

    def setUp(self):
        for svc in (self.plain, self.secure):
            svc.clear_log()
            svc.clear_forced()

    def services(self):
        """Each simulated service with the environment that makes the plug-in trust it."""
        return [(self.plain, {}), (self.secure, {"SSL_CERT_FILE": self.secure.ca_file})]

    def assertNowhere(self, secret, run, *texts):
        for where, text in [("stdout", run.stdout), ("stderr", run.stderr)] + list(enumerate(texts)):
            self.assertNotIn(secret, text, "%s:\n%s" % (where, text))


def standard_headers(language="en", content_type=None):
    return {"Accept": "application/json", "Authorization": TOKEN, "Accept-Language": language,
            "Content-Type": content_type}


def compact(value):
    """JSON text as the service's writer makes it: no blanks, keys in the given order."""
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)

