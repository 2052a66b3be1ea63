"""Starts and steers the simulated deployment service (fake_service.py) for tests.

    with service.FakeService() as svc:            # plain HTTP on 127.0.0.1
        svc.url                                   # "http://127.0.0.1:PORT"
        svc.force(method="GET", status=500, body="<html>oops</html>")
        ... run the plug-in with --service-endpoint svc.url ...
        svc.requests()                            # what the service received

    with service.FakeService(tls=True) as svc:    # HTTPS, certificate from a throw-away CA
        svc.ca_file                               # PEM of the CA, for SSL_CERT_FILE

    with service.CannedAnswerServer(b"HTTP/1.1 200 OK\r\n...") as server:
        server.url                                # answers every request with those bytes

    with service.CannedAnswerServer(head, repeated=b"0" * 65536) as server:
        ...                                       # then those bytes again and again

    with service.CannedAnswerServer(answer, tls=True, pieces=service.SPLIT_PIECES) as server:
        ...                                       # the answer in many small writes

Standard library only; the CA and certificates are made with the `openssl` command.
"""

import atexit
import json
import os
import select
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_SERVICE = os.path.join(HERE, "fake_service.py")

_ca_lock = threading.Lock()
_ca_cache = {}


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_test_ca(directory, hosts=("127.0.0.1", "localhost", "::1"), ca_name="Quillmar Test CA"):
    """Makes a throw-away CA and a server certificate for `hosts` in `directory`.

    Returns a dict with the paths "ca" (CA certificate), "ca_key", "cert" (server
    certificate) and "key" (server key). EC P-256 keys keep this fast.
    """
    os.makedirs(directory, exist_ok=True)
    ca, ca_key = "ca.pem", "ca.key"
    cert, key, csr = "server.pem", "server.key", "server.csr"
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", ca_key, "-out", ca, "-days", "2", "-subj", "/CN=" + ca_name,
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    _openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", csr, "-subj", "/CN=" + hosts[0], cwd=directory)
    names = ",".join(("IP:" if _is_ip(h) else "DNS:") + h for h in hosts)
    with open(os.path.join(directory, "server.ext"), "w", encoding="ascii") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=%s\n" % names)
    _openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
             "-out", cert, "-days", "2", "-extfile", "server.ext", cwd=directory)
    return {k: os.path.join(directory, v) for k, v in
            (("ca", ca), ("ca_key", ca_key), ("cert", cert), ("key", key))}


def _is_ip(host):
    return host.replace(".", "").isdigit() or ":" in host


def shared_test_ca():
    """One CA and server certificate per test process (made on first use). Their folder
    holds private keys: it is removed when the process ends, whether its tests passed or
    not."""
    with _ca_lock:
        if "paths" not in _ca_cache:
            directory = tempfile.mkdtemp(prefix="quillmar-test-ca-")
            atexit.register(shutil.rmtree, directory, ignore_errors=True)
            _ca_cache["paths"] = make_test_ca(directory)
        return _ca_cache["paths"]


class FakeService:
    """One running fake_service.py process on loopback."""

    def __init__(self, tls=False, time_scale=1.0, require_token=None, certs=None, verbose=False):
        self.tls = tls
        self.time_scale = time_scale
        self.require_token = require_token
        self.certs = certs
        self.verbose = verbose
        self.proc = None
        self.port = None
        self.workdir = None

    # -- life cycle ------------------------------------------------------------------------

    # A busy machine can take long to start the interpreter; waiting long costs nothing
    # when it starts fast.
    def start(self, timeout=60.0):
        self.workdir = tempfile.mkdtemp(prefix="quillmar-fake-service-")
        cmd = [sys.executable, "-S", FAKE_SERVICE, "--time-scale", repr(self.time_scale)]
        if self.require_token is not None:
            cmd += ["--require-token", self.require_token]
        if self.verbose:
            cmd.append("--verbose")
        if self.tls:
            if self.certs is None:
                self.certs = shared_test_ca()
            cmd += ["--cert", self.certs["cert"], "--key", self.certs["key"]]
        self._stderr = open(os.path.join(self.workdir, "stderr.txt"), "wb")
        env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self._stderr, env=env)
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        line = self.proc.stdout.readline() if ready else b""
        if not line.strip().isdigit():
            self.stop()
            raise RuntimeError("fake service did not start: %r" % line)
        self.port = int(line)
        return self

    def stop(self):
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait()
            self.proc.stdout.close()
            self.proc = None
            self._stderr.close()
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    @property
    def url(self):
        """The service endpoint for the plug-in: scheme, loopback address and port."""
        return "%s://127.0.0.1:%d" % ("https" if self.tls else "http", self.port)

    @property
    def ca_file(self):
        return self.certs["ca"] if self.tls else None

    # -- control -------------------------------------------------------------------------------

    def _control(self, method, path, value=None):
        data = None if value is None else json.dumps(value).encode("utf-8")
        req = urllib.request.Request(self.url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        context = ssl.create_default_context(cafile=self.ca_file) if self.tls else None
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}),
                                             urllib.request.HTTPSHandler(context=context))
        try:
            with opener.open(req, timeout=10) as answer:
                return json.loads(answer.read().decode("utf-8") or "null")
        except urllib.error.HTTPError as e:
            raise RuntimeError("fake service control %s %s: %s %s" % (method, path, e.code, e.read()))

    def requests(self, method=None, path_prefix=None):
        """The logged requests, oldest first; each a dict with method, raw_path, path,
        query, headers ([name, value] list), body, body_base64, version, tls."""
        log = self._control("GET", "/_fake/log")
        return [r for r in log if (method is None or r["method"] == method)
                and (path_prefix is None or r["path"].startswith(path_prefix))]

    def last_request(self):
        log = self.requests()
        if not log:
            raise AssertionError("the fake service received no request")
        return log[-1]

    def clear_log(self):
        self._control("DELETE", "/_fake/log")

    def force(self, **rule):
        """Changes the next matching request's answer; see fake_service.Rule for the keys."""
        self._control("POST", "/_fake/force", rule)

    def force_streamed_body(self, size, gzip=False, chunked=False, **rule):
        """The next matching answer carries `size` filler bytes (or "endless" ones), made
        as they are sent: gzip-compressed when `gzip` (`size` counting the inflated bytes),
        in chunks when `chunked`, else with a Content-Length. Other rule keys as in force()."""
        self.force(stream_bytes=size, gzip=gzip, chunked=chunked, **rule)

    def clear_forced(self):
        self._control("DELETE", "/_fake/force")

    def configure(self, **settings):
        return self._control("POST", "/_fake/config", settings)

    def seed(self, space="space-guid-1", durations=(300, 900, 300), **fields):
        """Stores a deployment (create-body fields, current_phase, status, or any record
        member to replace) and returns its record."""
        return self._control("POST", "/_fake/seed",
                             {"space": space, "durations": list(durations), "deployment": fields})

    def deployments(self):
        return self._control("GET", "/_fake/deployments")

    def stderr_text(self):
        with open(os.path.join(self.workdir, "stderr.txt"), "rb") as f:
            return f.read().decode("utf-8", errors="replace")


# Write sizes that split an answer at many places, lines and their ends included.
SPLIT_PIECES = (1, 3, 7, 64, 509, 1021, 4093)


class CannedAnswerServer:
    """Answers every connection on loopback with the same bytes, exactly as given, once
    the request's head has arrived; over TLS with the test CA's certificate if asked.
    With `repeated`, those bytes follow again and again, never held more than once, until
    the client hangs up or stops reading, or `cap` bytes of them were sent.
    With `pieces` (write sizes, taken in turn), the answer goes out in many writes, each
    sent at once (TCP_NODELAY) and followed by a short pause, so that the client reads it
    in many pieces; over TLS each write is a record of its own."""

    def __init__(self, answer, tls=False, repeated=None, cap=1 << 30, pieces=None, pause=0.0005):
        self.answer = answer
        self.repeated = repeated
        self.cap = cap
        self.pieces = pieces
        self.pause = pause
        self.context = None
        self.env = {}
        if tls:
            certs = shared_test_ca()
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(certs["cert"], certs["key"])
            self.env = {"SSL_CERT_FILE": certs["ca"]}
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.url = "%s://127.0.0.1:%d" % ("https" if tls else "http", self.listener.getsockname()[1])
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return  # closed
            try:
                if self.context is not None:
                    conn = self.context.wrap_socket(conn, server_side=True)
                conn.settimeout(10)
                head = b""
                while b"\r\n\r\n" not in head:
                    piece = conn.recv(4096)
                    if not piece:
                        break
                    head += piece
                self._send_answer(conn)
                sent = 0
                while self.repeated and sent < self.cap:
                    conn.sendall(self.repeated)
                    sent += len(self.repeated)
            except OSError:
                pass  # a client that hung up, stopped reading or refused the handshake
            finally:
                conn.close()

    def _send_answer(self, conn):
        if not self.pieces:
            conn.sendall(self.answer)
            return
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        answer, at, turn = memoryview(self.answer), 0, 0
        while at < len(answer):
            size = self.pieces[turn % len(self.pieces)]
            conn.sendall(answer[at:at + size])
            at, turn = at + size, turn + 1
            time.sleep(self.pause)

    def close(self):
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def header(request, name):
    """The value of a logged request's header (case-insensitive), or None."""
    for key, value in request["headers"]:
        if key.lower() == name.lower():
            return value
    return None


def free_port():
    """A loopback port with nothing listening (for refused-connection tests)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(predicate, timeout=10.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(interval)
    return predicate()


if __name__ == "__main__":
    # "service.py make-ca DIR": the throw-away CA and server certificate, for tests that
    # are not written in Python.
    if len(sys.argv) == 3 and sys.argv[1] == "make-ca":
        make_test_ca(sys.argv[2])
    else:
        sys.exit("usage: service.py make-ca DIR")
