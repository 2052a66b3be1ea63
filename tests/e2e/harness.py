"""Runs the built plug-in under the Go test host, in an environment the test controls.

Every run gets a fresh temporary CF_HOME (holding the host client's .cf/config.json,
where the host keeps it) and
HOME, and an environment stripped of TLS, proxy, locale and CF_* settings unless the
test passes them. The result carries the exit status, both output streams, the host
methods the plug-in called (in order) and the metadata it handed over.
"""

import dataclasses
import json
import os
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

# Where the host keeps its configuration below CF_HOME.
HOST_CONFIG_PATH = os.path.join(".cf", "config.json")

# A targeted space, as the host client writes it after "cf target".
DEFAULT_CONFIG = {"SpaceFields": {"Guid": "space-guid-1", "Name": "dev-space"}}

# What the host answers unless a test says otherwise: a logged-in user.
DEFAULT_HOST = {
    "api-endpoint": "https://api.example.com",
    "token": "bearer test-token",
    "user": "test-user",
    "org": "test-org",
    "org-guid": "org-guid-1",
}

_DROPPED = {"SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE", "LANG", "LANGUAGE", "HOME"}


def _required(name):
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: run the end-to-end suites through ctest")
    return os.path.abspath(value)


def plugin_binary():
    return _required("QUILLMAR_BIN")


def probe_binary():
    return _required("QUILLMAR_PROBE_BIN")


def cfhost_binary():
    return _required("CFHOST_BIN")


def sanitizer_build():
    """Whether the plug-in was built with a sanitizer, which needs far more address
    space than the program itself."""
    return os.environ.get("QUILLMAR_SANITIZED") == "1"


def address_limited_plugin(directory, kib):
    """A script in `directory` that runs the plug-in with at most `kib` KiB of address
    space; handed to run_plugin as `binary`, it limits the plug-in and not the host."""
    path = os.path.join(directory, "quillmar-limited-%d" % kib)
    with open(path, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\nulimit -v %d || exit 97\nexec %s \"$@\"\n" % (kib, shlex.quote(plugin_binary())))
    os.chmod(path, 0o755)
    return path


class PeakMemoryRecorder:
    """Runs the plug-in under `kib` KiB of address space (which makes a reader that holds
    what it is sent fail fast; a sanitizer build, which reserves terabytes of it, runs
    without the limit) as the child of a small wrapper that records its peak resident
    memory. Made in `directory`, which the caller owns."""

    def __init__(self, directory, kib=1 << 20):
        self.rss_file = os.path.join(directory, "rss.txt")
        inner = plugin_binary() if sanitizer_build() else address_limited_plugin(directory, kib)
        self.binary = os.path.join(directory, "quillmar-rss")
        with open(self.binary, "w", encoding="utf-8") as f:
            f.write("#!%s\n"
                    "import os, sys\n"
                    "pid = os.fork()\n"
                    "if pid == 0:\n"
                    "    os.execv(%r, [%r] + sys.argv[1:])\n"
                    "_, status, usage = os.wait4(pid, 0)\n"
                    "with open(%r, 'w') as out:\n"
                    "    out.write('%%d\\n' %% usage.ru_maxrss)\n"
                    "sys.exit(os.waitstatus_to_exitcode(status) %% 256)\n" % (sys.executable, inner, inner, self.rss_file))
        os.chmod(self.binary, 0o755)

    def run(self, what, args, **kwargs):
        """(run, peak KiB) of run_plugin(args, **kwargs); the figure is also printed on
        standard error, labelled `what`."""
        if os.path.exists(self.rss_file):
            os.remove(self.rss_file)
        run = run_plugin(args, binary=self.binary, **kwargs)
        with open(self.rss_file, encoding="ascii") as f:
            peak_kib = int(f.read())
        print("%s: peak RSS %d KiB, status %d" % (what, peak_kib, run.status), file=sys.stderr)
        return run, peak_kib


class PeakMemoryTestCase(unittest.TestCase):
    """Tests that run the plug-in through a PeakMemoryRecorder, under ADDRESS_SPACE_KIB
    of address space, and hold its peak memory under MOST_RSS_KIB (a generous ceiling:
    far above the plug-in's usual tens of MiB, far below what a reader that holds what
    it is sent would take). Cooperates with other test-case bases through super()."""

    ADDRESS_SPACE_KIB = 1 << 20
    MOST_RSS_KIB = 256 << 10

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.workdir = tempfile.mkdtemp(prefix="quillmar-peak-")
        cls.recorder = PeakMemoryRecorder(cls.workdir, cls.ADDRESS_SPACE_KIB)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.workdir, ignore_errors=True)
        super().tearDownClass()

    def run_recorded(self, what, args, **kwargs):
        """run_plugin(args, **kwargs) through the recorder; fails when its peak passes
        the ceiling (not in a sanitizer build, whose memory is another matter)."""
        run, peak_kib = self.recorder.run(what, args, **kwargs)
        if not sanitizer_build():
            self.assertLess(peak_kib, self.MOST_RSS_KIB, what)
        return run


def build_number():
    """The version's build number the plug-in was built with."""
    text = os.environ.get("QUILLMAR_BUILD_NUMBER", "105")
    try:
        value = int(text)
    except ValueError:
        return 999998
    return value if -2**31 <= value < 2**31 else 999998


def clean_environment(extra=None):
    """The test runner's environment without anything that could steer the plug-in."""
    env = {}
    for name, value in os.environ.items():
        if name in _DROPPED or name.startswith(("CF_", "LC_")) or name.lower().endswith("_proxy"):
            continue
        env[name] = value
    env.update(extra or {})
    return env


@dataclasses.dataclass
class Run:
    status: int
    stdout: str
    stderr: str
    methods: list      # host methods called, e.g. "CliRpcCmd.ApiEndpoint", in order
    metadata: object   # the record received by SetPluginMetadata, or None
    files: dict        # collected files: relative path -> text, None when absent or a folder
    modes: dict = dataclasses.field(default_factory=dict)  # collected paths -> permission bits


def host_flags(host):
    """Turns {"token": "x", "reject-metadata": True, "user": None} into cfhost flags.

    Values of None drop a default; True gives a bare flag.
    """
    merged = dict(DEFAULT_HOST)
    merged.update(host or {})
    flags = []
    for name, value in merged.items():
        if value is None or value is False:
            continue
        flags.append(f"--{name}" if value is True else f"--{name}={value}")
    return flags


def run_plugin(args, host=None, env=None, config=DEFAULT_CONFIG, config_text=None, timeout=120,
               binary=None, files=None, collect=(), config_path=HOST_CONFIG_PATH, prepare=None, stdout=None):
    """Runs the plug-in under cfhost with argv [port, *args].

    host: cfhost answers merged over DEFAULT_HOST (see host_flags).
    env: extra environment variables (CF_TRACE, LANG, ...), added after cleaning.
    config / config_text: the host client's config.json as a record or raw text;
        both None: no file at all.
    config_path: where below CF_HOME that file is written.
    prepare: called with the run's directory before the start, for what files cannot say.
    stdout: a file (or descriptor) to hand the host and plug-in as standard output
        instead of capturing it; the run's stdout is then empty.
    files: {relative path: text} written below the run's directory before the start.
    collect: relative paths read back after the run (the run's directory is its
        working directory and HOME, CF_HOME is its "cf-home").
    """
    with tempfile.TemporaryDirectory(prefix="quillmar-e2e-") as home:
        cf_home = os.path.join(home, "cf-home")
        os.makedirs(cf_home)
        if config_text is None and config is not None:
            config_text = json.dumps(config)
        if config_text is not None:
            config_file = os.path.join(cf_home, config_path)
            os.makedirs(os.path.dirname(config_file), exist_ok=True)
            with open(config_file, "w", encoding="utf-8") as f:
                f.write(config_text)
        for relative, text in (files or {}).items():
            path = os.path.join(home, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        if prepare is not None:
            prepare(home)

        record = os.path.join(home, "methods.txt")
        metadata_out = os.path.join(home, "metadata.json")
        command = [cfhost_binary(), f"--record={record}", f"--metadata-out={metadata_out}"]
        command += host_flags(host)
        command += ["--", binary or plugin_binary(), *args]

        environment = clean_environment({"CF_HOME": cf_home, "HOME": home})
        environment.update(env or {})
        status, out, stderr = run_with_timeout(command, environment, timeout, cwd=home, stdout=stdout)

        methods = []
        if os.path.exists(record):
            with open(record, encoding="utf-8") as f:
                methods = f.read().splitlines()
        metadata = None
        if os.path.exists(metadata_out):
            with open(metadata_out, encoding="utf-8") as f:
                metadata = json.load(f)
        return Run(status, out, stderr, methods, metadata, *_collect(home, collect))


def _collect(home, paths):
    """(texts, modes) of the paths below the run's directory."""
    texts, modes = {}, {}
    for relative in paths:
        path = os.path.join(home, relative)
        texts[relative] = None
        if os.path.exists(path):
            modes[relative] = stat.S_IMODE(os.stat(path).st_mode)
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                texts[relative] = f.read()
    return texts, modes


def run_with_timeout(command, environment, timeout, cwd=None, stdout=None):
    """Runs a command in its own process group; on time-out the whole group is killed.
    Standard output is captured unless `stdout` says where it goes."""
    process = subprocess.Popen(command, env=environment, cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE if stdout is None else stdout, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        raise AssertionError(f"{command} ran longer than {timeout}s\nstdout:\n{(out or b'').decode(errors='replace')}"
                             f"\nstderr:\n{err.decode(errors='replace')}")
    return process.returncode, (out or b"").decode("utf-8", errors="replace"), err.decode("utf-8", errors="replace")


def run_directly(args, env=None, timeout=60, binary=None):
    """Runs the plug-in without a host (argv exactly as given after the program)."""
    with tempfile.TemporaryDirectory(prefix="quillmar-e2e-") as home:
        environment = clean_environment({"HOME": home})
        environment.update(env or {})
        status, stdout, stderr = run_with_timeout([binary or plugin_binary(), *args], environment, timeout,
                                                  cwd=home)
        return Run(status, stdout, stderr, [], None, {})
