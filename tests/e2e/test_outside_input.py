"""What the user's environment and the host hand the plug-in can make a command fail,
with one line that says why and status 1, but never end the process some other way, nor
make it hold more than a bounded amount: trust stores that cannot be read or are far
too large, a host whose replies would have the plug-in keep ever more, and a process
limit that leaves no room for the command's thread."""

import os
import shlex
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import service  # noqa: E402

GIB = 1 << 30
# The plug-in's own address space, as for the bounded answers: far more than it needs,
# far less than what it is offered here.
ADDRESS_SPACE_KIB = GIB >> 10


class MemoryRecordingTest(harness.PeakMemoryTestCase):
    """Runs the plug-in within the address space above and records its peak memory."""
    maxDiff = None
    ADDRESS_SPACE_KIB = ADDRESS_SPACE_KIB

    def run_recorded(self, what, args, **kwargs):
        return super().run_recorded(what, args, timeout=120, **kwargs)


def sparse_file(path, size, start=b""):
    """A file of `size` bytes that takes no disk: all but `start` is a hole."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(start)
        f.truncate(size)
    return path


class TrustStoreTest(MemoryRecordingTest):
    """An https call whose trust store cannot be taken fails with the store's reason."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.service = service.FakeService(tls=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        super().tearDownClass()

    def test_an_unreadable_or_oversized_trust_store_fails_the_call_with_its_reason(self):
        ca = self.service.ca_file
        with open(ca, "rb") as f:
            ca_pem = f.read()
        huge = sparse_file(os.path.join(self.workdir, "huge.pem"), 3 * GIB, ca_pem)
        # A directory holding the service's CA and a file far too large, under a name
        # made to drive the terminal: shown in its visible form.
        store = os.path.join(self.workdir, "store")
        sparse_file(os.path.join(store, "\x1b[2Jhuge.pem"), 3 * GIB)
        shutil.copy(ca, os.path.join(store, "ca.pem"))
        # (what, environment, the reason the call gives; a trailing "*" ends a prefix)
        cases = [
            ("a bundle file that fails to read", {"SSL_CERT_FILE": "/proc/self/mem"},
             "read /proc/self/mem: input/output error"),
            ("a directory of files that fail to read", {"SSL_CERT_FILE": ca, "SSL_CERT_DIR": "/proc/self"},
             "read /proc/self/*"),
            ("a 3 GiB sparse bundle file", {"SSL_CERT_FILE": huge}, "read %s: larger than 16 MiB" % huge),
            ("a 3 GiB sparse file in a directory", {"SSL_CERT_FILE": ca, "SSL_CERT_DIR": store},
             "read %s/\\x1b[2Jhuge.pem: larger than 16 MiB" % store),
        ]
        for what, env, reason in cases:
            with self.subTest(what):
                run = self.run_recorded(what, ["quillmar-service-info", "--service-endpoint", self.service.url],
                                        env=env)
                self.assertEqual((1, ""), (run.status, run.stderr), run.stdout[-500:])
                lines = run.stdout.split("\n")
                self.assertEqual(["FAILED", ""], [lines[-3], lines[-1]], run.stdout)
                prefix = 'Get "%s/v1/info/": CA certificates: ' % self.service.url
                if reason.endswith("*"):
                    self.assertTrue(lines[-2].startswith(prefix + reason[:-1]), lines[-2])
                else:
                    self.assertEqual(prefix + reason, lines[-2])

    def test_a_certificate_directory_within_the_bounds_serves(self):
        env = {"SSL_CERT_FILE": "/nowhere.pem", "SSL_CERT_DIR": os.path.dirname(self.service.ca_file)}
        run = harness.run_plugin(["quillmar-service-info", "--service-endpoint", self.service.url], env=env)
        self.assertEqual((0, ""), (run.status, run.stderr), run.stdout)


HOST_LIMITS = {
    "endless-definitions": "gob: stream exceeds the limit of 16777216 bytes",
    "wide-definitions": "gob: type definitions exceed the limit of 32768 fields",
}


class MisbehavingHostTest(MemoryRecordingTest):
    """A host whose replies are well-formed message by message, but would have the
    plug-in keep what they define without end, fails the call that asked."""

    def test_replies_that_would_be_held_without_end_fail_the_call(self):
        # (the call that meets them, the words after the port, what is printed after the reason, methods)
        calls = [
            ("the metadata request", ["SendMetadata"], "\n", ["CliRpcCmd.SetPluginMetadata"]),
            # The dispatcher goes on without the API endpoint, not without the token.
            ("a command", ["quillmar-show", "web"], "\n\n", ["CliRpcCmd.ApiEndpoint", "CliRpcCmd.AccessToken"]),
        ]
        for kind, reason in HOST_LIMITS.items():
            for what, args, ending, methods in calls:
                with self.subTest(kind=kind, call=what):
                    run = self.run_recorded("%s, %s" % (kind, what), args, host={"garbled-replies": kind})
                    self.assertEqual((1, reason + ending, ""), (run.status, run.stdout, run.stderr))
                    self.assertEqual(methods, run.methods)


def thread_starved_plugin(directory):
    """A script in `directory` that runs the plug-in where a new thread's stack (as large
    as the stack limit) cannot fit in the address space, while the process itself can."""
    path = os.path.join(directory, "quillmar-no-threads")
    with open(path, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\nulimit -s %d && ulimit -v %d || exit 97\nexec %s \"$@\"\n"
                % (4 * (GIB >> 10), ADDRESS_SPACE_KIB, shlex.quote(harness.plugin_binary())))
    os.chmod(path, 0o755)
    return path


@unittest.skipIf(harness.sanitizer_build(), "the sanitizers need more address space than any limit leaves")
class ProcessLimitsTest(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="quillmar-limits-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def test_no_room_for_the_commands_thread_fails_the_command(self):
        binary = thread_starved_plugin(self.workdir)
        for args in (["quillmar-show", "web"], ["quillmar-list"]):
            with self.subTest(args=args):
                run = harness.run_plugin(args, binary=binary)
                if run.status == 97:
                    self.skipTest("the hard stack limit is below 4 GiB")
                self.assertEqual((1, "cannot start the command: resource temporarily unavailable\n", ""),
                                 (run.status, run.stdout, run.stderr))


if __name__ == "__main__":
    unittest.main()
