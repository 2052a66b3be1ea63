#!/usr/bin/env python3
"""A simulated deployment service for tests and demos (Python standard library only).

It serves the REST interface below "/v1" that the plug-in's commands use:

  GET    /v1/info/                                  service information
  POST   /v1/<space>/update/                        create -> 201 and the deployment
  GET    /v1/<space>/update/                        an object of summaries keyed by id
  GET    /v1/<space>/update/<label-or-id>/          one deployment
  PUT    /v1/<space>/update/<id>/action/step/       advance (body: from_phase, to_phase, step_type)
  PUT    /v1/<space>/update/<id>/action/abort/      roll back (body: from_phase)
  PUT    /v1/<space>/update/<id>/action/pause/      pause
  PUT    /v1/<space>/update/<id>/action/resume/     resume
  DELETE /v1/<space>/update/<id>/[?force=true]      delete -> 204

A label or id is one path segment, percent-decoded. Automatic deployments move from
phase to phase as time passes (each phase lasts its desired duration multiplied by the
time scale); manual ones move only when advanced.

Tests steer it through a control interface below "/_fake/" on the same port:

  GET  /_fake/log            the request log (control requests excluded), oldest first
  DELETE /_fake/log          clears the log
  POST /_fake/force          a rule for the next matching request(s), see Rule below
  DELETE /_fake/force        drops every pending rule (--rules FILE gives the first ones)
  POST /_fake/config         changes settings (time_scale, abort_seconds, require_token,
                             info, org, org_id, space_names)
  POST /_fake/seed           stores a deployment as given: {"space": guid, "deployment": {...}}
  GET  /_fake/deployments    every stored deployment, as the service would answer now

The port is printed on the first line of standard output once the server listens
(and written to --port-file when given).
"""

import argparse
import base64
import copy
import gzip
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
import zlib

from fake_state import (ACTIVE_STATUSES, FINAL_PHASE, STREAM_CAP, STREAM_STALL_SECONDS, Deployment, Rule,
                        ServiceError, State)

# What a streamed body is made of, and the most of it written at once.
FILLER = b"x" * (1 << 20)
STREAM_PIECE = 64 * 1024

_gzipped_filler = {}  # inflated size -> the one gzip member, made once per process
_gzipped_filler_lock = threading.Lock()


def gzipped_filler(size):
    """`size` filler bytes as one gzip member (a client may read only the first of
    several). Made in pieces, so the inflated bytes are never held whole: a gibibyte
    packs into about one megabyte."""
    with _gzipped_filler_lock:
        if size not in _gzipped_filler:
            packer = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS, 9, zlib.Z_RLE)
            parts = []
            left = size
            whole = memoryview(FILLER)
            while left > 0:
                n = min(left, len(whole))
                parts.append(packer.compress(whole[:n]))
                left -= n
            parts.append(packer.flush())
            _gzipped_filler[size] = b"".join(parts)
        return _gzipped_filler[size]


def filler_pieces(size):
    """The pieces of a plain streamed body: `size` bytes, or up to STREAM_CAP for "endless"."""
    left = STREAM_CAP if size == "endless" else size
    whole = memoryview(FILLER)
    while left > 0:
        n = min(left, STREAM_PIECE)
        yield whole[:n]
        left -= n


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeDeploymentService/1.0"

    def version_string(self):
        return self.server_version

    # -- plumbing ----------------------------------------------------------------------

    def log_message(self, fmt, *args):  # noqa: D401 - quiet by default
        if self.server.verbose:
            sys.stderr.write("fake_service: " + (fmt % args) + "\n")

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send_answer(self, status, body=b"", headers=(), content_type="application/json", rule=None):
        forced = rule.forced if rule else {}
        if forced.get("gzip"):
            body = gzip.compress(body)
        self.send_response(status)
        if content_type and body:
            self.send_header("Content-Type", content_type)
        if forced.get("gzip"):
            self.send_header("Content-Encoding", "gzip")
        for name, value in headers:
            self.send_header(name, value)
        for name, value in forced.get("headers", []):
            self.send_header(name, value)
        trailers = forced.get("trailers", [])
        if forced.get("chunked") or trailers:
            if trailers:
                self.send_header("Trailer", ", ".join(name for name, _ in trailers))
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for start in range(0, len(body), 7):
                piece = body[start:start + 7]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n")
            for name, value in trailers:
                self.wfile.write(("%s: %s\r\n" % (name, value)).encode("latin-1"))
            self.wfile.write(b"\r\n")
        else:
            announced = len(body) + (10 if forced.get("truncate") else 0)
            self.send_header("Content-Length", str(announced))
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)
        self.close_connection = True

    def send_json(self, status, value, rule=None, headers=()):
        self.send_answer(status, json.dumps(value).encode("utf-8"), headers=headers, rule=rule)

    # -- entry points --------------------------------------------------------------------

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def do_DELETE(self):
        self.handle_any()

    def do_PATCH(self):
        self.handle_any()

    def handle_any(self):
        body = self.read_body()
        raw_path = self.path
        if raw_path.startswith("/_fake/"):
            self.control(raw_path, body)
            return
        state = self.server.state
        path_only, _, query = raw_path.partition("?")
        state.record_request({
            "time": time.time(), "method": self.command, "raw_path": raw_path, "path": path_only,
            "query": query, "version": self.request_version,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", errors="replace"),
            "body_base64": base64.b64encode(body).decode("ascii"),
            "tls": isinstance(self.connection, ssl.SSLSocket),
        })
        rule = state.take_rule(self.command, raw_path)
        if rule and rule.forced.get("delay"):
            time.sleep(float(rule.forced["delay"]))
        if rule and rule.replaces_answer():
            self.forced_answer(rule)
            return
        try:
            status, value, extra_headers = self.serve(path_only, query, body)
        except ServiceError as e:
            self.send_json(e.status, e.record, rule=rule)
            return
        if value is None:
            self.send_answer(status, b"", headers=extra_headers, rule=rule)
        else:
            self.send_json(status, value, rule=rule, headers=extra_headers)

    def forced_answer(self, rule):
        forced = rule.forced
        if forced.get("drop"):
            # No answer at all: the server closes the connection after this handler.
            self.close_connection = True
            return
        if "stream_bytes" in forced:
            self.send_streamed(forced)
            return
        headers = []
        status = int(forced.get("status", 302 if "redirect" in forced else 200))
        if "redirect" in forced:
            headers.append(("Location", forced["redirect"]))
        if "json" in forced:
            body = json.dumps(forced["json"]).encode("utf-8")
            content_type = "application/json"
        else:
            if "body_base64" in forced:
                body = base64.b64decode(forced["body_base64"])
            else:
                body = forced.get("body", "").encode("utf-8")
            content_type = forced.get("content_type", "application/json" if body[:1] in (b"{", b"[") else
                                    "text/html; charset=utf-8")
        self.send_answer(status, body, headers=headers, content_type=content_type, rule=rule)

    def send_streamed(self, forced):
        """A body of forced["stream_bytes"] filler bytes, written piece by piece (see Rule)."""
        size = forced["stream_bytes"]
        chunked = bool(forced.get("chunked"))
        packed = None
        if forced.get("gzip"):
            packed = memoryview(gzipped_filler(size))
            pieces = (packed[at:at + STREAM_PIECE] for at in range(0, len(packed), STREAM_PIECE))
        else:
            pieces = filler_pieces(size)
        self.send_response(int(forced.get("status", 200)))
        self.send_header("Content-Type", forced.get("content_type", "text/plain; charset=utf-8"))
        if packed is not None:
            self.send_header("Content-Encoding", "gzip")
        for name, value in forced.get("headers", []):
            self.send_header(name, value)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif size != "endless":
            self.send_header("Content-Length", str(len(packed) if packed is not None else size))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if self.command == "HEAD":
            return
        self.connection.settimeout(STREAM_STALL_SECONDS)
        try:
            for piece in pieces:
                if chunked:
                    self.wfile.write(b"%x\r\n" % len(piece))
                self.wfile.write(piece)
                if chunked:
                    self.wfile.write(b"\r\n")
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except OSError:
            pass  # the client hung up or stopped reading: the answer ends here

    # -- the service -----------------------------------------------------------------------

    def serve(self, path_only, query, body):
        """Returns (status, JSON value or None, extra headers) or raises ServiceError."""
        state = self.server.state
        segments = [urllib.parse.unquote(s, errors="replace") for s in path_only.split("/")]
        # A path that ends in "/" leaves an empty last segment; the interface always has it.
        if len(segments) < 3 or segments[0] != "" or segments[1] != "v1" or segments[-1] != "":
            raise ServiceError(404, "Not Found", "No such resource: %s" % path_only, "NotFoundException")
        parts = segments[2:-1]
        required = state.settings["require_token"]
        if required is not None and self.headers.get("Authorization") != required:
            raise ServiceError(401, "Unauthorized", "Invalid or expired token", "AuthenticationException")
        if parts == ["info"]:
            self.expect(["GET"])
            with state.lock:
                return 200, copy.deepcopy(state.settings["info"]), []
        if len(parts) < 2 or parts[1] != "update":
            raise ServiceError(404, "Not Found", "No such resource: %s" % path_only, "NotFoundException")
        space, rest = parts[0], parts[2:]
        now = time.time()
        with state.lock:
            if not rest:
                if self.command == "POST":
                    return 201, self.create(space, body, now), []
                self.expect(["GET"])
                deps = state.space(space)
                for dep in deps.values():
                    dep.refresh(now, state.settings)
                return 200, {dep.id: dep.summary() for dep in deps.values()}, []
            dep = state.find(space, rest[0], now)
            if len(rest) == 1:
                if self.command == "DELETE":
                    return self.delete(space, dep, query)
                self.expect(["GET"])
                return 200, dep.record(), []
            if len(rest) == 3 and rest[1] == "action":
                self.expect(["PUT"])
                return 200, self.act(dep, rest[2], body, now), []
        raise ServiceError(404, "Not Found", "No such resource: %s" % path_only, "NotFoundException")

    def expect(self, methods):
        if self.command not in methods:
            raise ServiceError(405, "Method Not Allowed", "Method %s not allowed here" % self.command,
                               "MethodNotAllowedException")

    @staticmethod
    def json_body(body):
        try:
            value = json.loads(body.decode("utf-8") or "null")
        except (UnicodeDecodeError, ValueError) as e:
            raise ServiceError(400, "Bad Request", "Malformed JSON body: %s" % e, "BadRequestException")
        if not isinstance(value, dict):
            raise ServiceError(400, "Bad Request", "Request body must be a JSON object", "BadRequestException")
        return value

    def create(self, space, body, now):
        state = self.server.state
        begin = self.json_body(body)
        for key in ("group_A", "group_B"):
            if not begin.get(key):
                raise ServiceError(400, "Bad Request", "Missing %s" % key, "BadRequestException")
        if begin.get("algorithm") not in ("rb", "rorb"):
            raise ServiceError(400, "Bad Request", "Unknown algorithm %r" % begin.get("algorithm"),
                               "BadRequestException")
        label = begin.get("label", "")
        if label and any(d.label == label for d in state.space(space).values()):
            raise ServiceError(409, "Conflict", "A deployment labelled %s already exists" % label,
                               "ConflictException")
        try:
            dep = Deployment(state.new_id(), space, state.settings, begin, now)
        except (TypeError, ValueError, AttributeError) as e:
            raise ServiceError(400, "Bad Request", "Malformed create request: %s" % e, "BadRequestException")
        state.space(space)[dep.id] = dep
        return dep.record()

    def delete(self, space, dep, query):
        force = urllib.parse.parse_qs(query).get("force") == ["true"]
        if dep.status in ACTIVE_STATUSES and not force:
            raise ServiceError(409, "Conflict", "Deployment %s is still in progress" % dep.id, "ConflictException")
        del self.server.state.space(space)[dep.id]
        return 204, None, []

    def act(self, dep, action, body, now):
        settings = self.server.state.settings
        if action == "step":
            cmd = self.json_body(body)
            if dep.status != "IN_PROGRESS":
                raise ServiceError(409, "Conflict", "Deployment is %s" % dep.status, "ConflictException")
            if cmd.get("from_phase") != dep.current_phase:
                raise ServiceError(409, "Conflict", "Deployment is in phase %s, not %s"
                                   % (dep.current_phase, cmd.get("from_phase")), "ConflictException")
            if cmd.get("to_phase") != dep.current_phase + 1 or dep.current_phase >= FINAL_PHASE:
                raise ServiceError(400, "Bad Request", "Illegal step to phase %s" % cmd.get("to_phase"),
                                   "BadRequestException")
            if dep.autotransition and cmd.get("step_type") != "fast-forward":
                raise ServiceError(409, "Conflict", "Deployment has autotransition; use fast-forward",
                                   "ConflictException")
            dep.enter_phase(dep.current_phase + 1, now)
        elif action == "abort":
            cmd = self.json_body(body)
            if dep.status not in ("IN_PROGRESS", "PAUSED", "FAILED"):
                raise ServiceError(409, "Conflict", "Deployment is %s" % dep.status, "ConflictException")
            if cmd.get("from_phase") != dep.current_phase:
                raise ServiceError(409, "Conflict", "Deployment is in phase %s, not %s"
                                   % (dep.current_phase, cmd.get("from_phase")), "ConflictException")
            dep.status = "ABORTING"
            dep.aborting_until = now + float(settings["abort_seconds"])
            dep.refresh(now, settings)
        elif action == "pause":
            if dep.status != "IN_PROGRESS":
                raise ServiceError(409, "Conflict", "Deployment is %s" % dep.status, "ConflictException")
            dep.status = "PAUSED"
            dep.paused_at = now
        elif action == "resume":
            if dep.status != "PAUSED":
                raise ServiceError(409, "Conflict", "Deployment is %s" % dep.status, "ConflictException")
            dep.status = "IN_PROGRESS"
            dep.paused_total += now - (dep.paused_at or now)
            dep.paused_at = None
        else:
            raise ServiceError(404, "Not Found", "Unknown action %s" % action, "NotFoundException")
        return dep.record()

    # -- control -----------------------------------------------------------------------------

    def control(self, raw_path, body):
        state = self.server.state
        path = raw_path.split("?", 1)[0]
        try:
            value = json.loads(body.decode("utf-8")) if body else None
        except ValueError as e:
            self.send_json(400, {"error": str(e)})
            return
        with state.lock:
            if path == "/_fake/log" and self.command == "GET":
                answer = list(state.log)
            elif path == "/_fake/log" and self.command == "DELETE":
                state.log.clear()
                answer = {}
            elif path == "/_fake/force" and self.command == "POST":
                try:
                    state.rules.append(Rule(value or {}))
                except ValueError as e:
                    self.send_json(400, {"error": str(e)})
                    return
                answer = {}
            elif path == "/_fake/force" and self.command == "DELETE":
                state.rules.clear()
                answer = {}
            elif path == "/_fake/config" and self.command == "POST":
                unknown = set(value or {}) - set(state.settings)
                if unknown:
                    self.send_json(400, {"error": "unknown settings %s" % sorted(unknown)})
                    return
                state.settings.update(value or {})
                answer = copy.deepcopy(state.settings)
            elif path == "/_fake/seed" and self.command == "POST":
                answer = self.seed(value or {})
            elif path == "/_fake/deployments" and self.command == "GET":
                now = time.time()
                answer = {}
                for guid, deps in state.deployments.items():
                    for dep in deps.values():
                        dep.refresh(now, state.settings)
                    answer[guid] = [dep.record() for dep in deps.values()]
            else:
                self.send_json(404, {"error": "no control %s %s" % (self.command, path)})
                return
        self.send_json(200, answer)

    def seed(self, value):
        """Stores a deployment made from a create body and then overridden field by field."""
        state = self.server.state
        space = value.get("space", "space-guid-1")
        fields = dict(value.get("deployment", {}))
        begin = {"group_A": fields.get("group_A", "app-blue") if isinstance(fields.get("group_A"), str)
                 else "app-blue",
                 "group_B": fields.get("group_B", "app-green") if isinstance(fields.get("group_B"), str)
                 else "app-green",
                 "label": fields.get("label", ""), "description": fields.get("description", ""),
                 "algorithm": fields.get("algorithm", "rb"),
                 "autotransition": fields.get("autotransition", False),
                 "phases": [{"desired_duration": d, "id": i} for i, d in
                            enumerate(value.get("durations", [300, 900, 300]), start=1)]}
        now = time.time()
        dep = Deployment(fields.pop("_id", None) or state.new_id(), space, state.settings, begin, now)
        phase = fields.pop("current_phase", None)
        if isinstance(phase, int) and 1 < phase <= FINAL_PHASE:
            while dep.current_phase < phase:
                dep.enter_phase(dep.current_phase + 1, now)
        if "status" in fields:
            dep.status = fields.pop("status")
        for key in ("label", "description", "algorithm", "autotransition", "group_A", "group_B"):
            if isinstance(fields.get(key), (str, bool)):
                fields.pop(key)
        if "routes" in fields:
            dep.routes = fields.pop("routes")
        if "status_messages" in fields:
            dep.status_messages = fields.pop("status_messages")
        dep.extra = fields  # anything else replaces the member as given
        state.space(space)[dep.id] = dep
        return dep.record()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    verbose = False

    def server_bind(self):
        # HTTPServer would look up the host's full name, which can wait on a name
        # server for seconds; the service only needs its socket bound.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def handle_error(self, request, client_address):
        # Refused TLS handshakes and clients that hang up are expected in tests.
        if self.verbose:
            super().handle_error(request, client_address)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--port-file", help="also write the port to this file")
    parser.add_argument("--cert", help="PEM certificate chain: serve HTTPS")
    parser.add_argument("--key", help="PEM private key for --cert")
    parser.add_argument("--time-scale", type=float, default=1.0,
                        help="real seconds per second of desired phase duration")
    parser.add_argument("--require-token", help="answer 401 unless Authorization is exactly this")
    parser.add_argument("--log-file", help="also append each logged request to this file (JSON lines)")
    parser.add_argument("--rules", help="JSON file with a list of forced-answer rules to start with")
    parser.add_argument("--verbose", action="store_true", help="log requests to standard error")
    args = parser.parse_args(argv)

    server = Server((args.host, args.port), Handler)
    server.state = State(args.time_scale, args.require_token, args.log_file)
    if args.rules:
        with open(args.rules, encoding="utf-8") as f:
            server.state.rules = [Rule(forced) for forced in json.load(f)]
    server.verbose = args.verbose
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        # The handshake runs in the request's own thread, so a slow or refusing client
        # never holds up the accept loop.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w", encoding="ascii") as f:
            f.write("%d\n" % port)
        os.replace(args.port_file + ".tmp", args.port_file)
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
