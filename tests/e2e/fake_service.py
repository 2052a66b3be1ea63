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
import datetime
import gzip
import http.server
import json
import os
import re
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

PHASE_NAMES = ["Initial", "Rampup", "Test", "Rampdown", "Final"]
FINAL_PHASE = 4
# Statuses in which a deployment is still under way (delete needs force then).
ACTIVE_STATUSES = ("IN_PROGRESS", "PAUSED", "ABORTING")


def rfc3339(epoch_seconds):
    """UTC time text with milliseconds, as the service writes its phase times."""
    moment = datetime.datetime.fromtimestamp(epoch_seconds, tz=datetime.timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (moment.microsecond // 1000)


def error_record(status_text, message, exception="", more_info=""):
    return {"statusText": status_text, "moreInfo": more_info, "message": message, "exception": exception}


class ServiceError(Exception):
    """An answer with a JSON error record."""

    def __init__(self, status, status_text, message, exception=""):
        super().__init__(message)
        self.status = status
        self.record = error_record(status_text, message, exception)


class Deployment:
    """One deployment with the bookkeeping that moves it through its phases."""

    def __init__(self, dep_id, space, settings, begin, now):
        self.id = dep_id
        self.space = space
        self.org = settings["org"]
        self.org_id = settings["org_id"]
        self.space_name = settings["space_names"].get(space, space)
        self.label = begin.get("label", "")
        self.description = begin.get("description", "")
        self.algorithm = begin.get("algorithm", "")
        self.autotransition = bool(begin.get("autotransition", False))
        self.group_a = begin.get("group_A", "")
        self.group_b = begin.get("group_B", "")
        self.cloud_backend = settings["info"]["cloud_backends"][0] if settings["info"]["cloud_backends"] else ""
        self.status = "IN_PROGRESS"
        self.status_messages = []
        self.routes = ["%s.example.test" % self.group_a] if self.group_a else []
        durations = {p.get("id"): int(p.get("desired_duration", 0)) for p in begin.get("phases", [])}
        self.phases = []
        for number in range(FINAL_PHASE + 1):
            self.phases.append({"id": number, "start_time": "", "completion_time": "",
                                "desired_duration": durations.get(number, 0)})
        self.phases[0]["start_time"] = rfc3339(now)
        self.phases[0]["completion_time"] = rfc3339(now)
        self.current_phase = 1
        self.phases[1]["start_time"] = rfc3339(now)
        # Real time at which the current phase started, and pauses inside it (seconds).
        self.phase_started = now
        self.paused_total = 0.0
        self.paused_at = None
        self.aborting_until = None
        self.extra = {}

    # -- time --------------------------------------------------------------------------

    def refresh(self, now, settings):
        """Brings the record up to `now`: automatic phase changes and the end of a rollback."""
        if self.status == "ABORTING" and self.aborting_until is not None and now >= self.aborting_until:
            self.status = "ABORTED"
            self.status_messages.append("Rollback completed")
        while (self.status == "IN_PROGRESS" and self.autotransition and 1 <= self.current_phase < FINAL_PHASE):
            length = self.phases[self.current_phase]["desired_duration"] * settings["time_scale"]
            ends = self.phase_started + self.paused_total + length
            if now < ends:
                break
            self.enter_phase(self.current_phase + 1, ends)

    def enter_phase(self, number, when):
        self.phases[self.current_phase]["completion_time"] = rfc3339(when)
        self.current_phase = number
        self.phases[number]["start_time"] = rfc3339(when)
        self.phase_started = when
        self.paused_total = 0.0
        if number == FINAL_PHASE:
            self.phases[number]["completion_time"] = rfc3339(when)
            self.status = "COMPLETED"

    # -- records -----------------------------------------------------------------------

    def sizes(self):
        """Group sizes as they would be in the current phase (the service's own business)."""
        size = 2
        a_now = size if self.current_phase < 3 or self.status in ("ABORTING", "ABORTED") else 0
        b_now = 0 if self.status == "ABORTED" else (size if self.current_phase >= 1 else 0)
        return size, a_now, b_now

    def record(self):
        size, a_now, b_now = self.sizes()
        rec = {
            "_id": self.id, "org_id": self.org_id, "org": self.org, "space_id": self.space,
            "space": self.space_name,
            "backends": {"cirrowen_backend": "cf", "type": "APP", "cloud_backend": self.cloud_backend},
            "cloud_backend": self.cloud_backend, "label": self.label, "description": self.description,
            "autotransition": self.autotransition, "status": self.status,
            "current_phase": self.current_phase, "routes": list(self.routes),
            "group_A": {"guid": "guid-" + self.group_a, "uri": "/v2/apps/guid-" + self.group_a,
                        "label": self.group_a, "initial_size": size, "current_size": a_now,
                        "mapped": self.current_phase < FINAL_PHASE},
            "group_B": {"guid": "guid-" + self.group_b, "uri": "/v2/apps/guid-" + self.group_b,
                        "label": self.group_b, "initial_size": 0, "current_size": b_now,
                        "mapped": self.current_phase >= 2 and self.status != "ABORTED"},
            "phases": copy.deepcopy(self.phases), "algorithm": self.algorithm,
            "status_messages": list(self.status_messages),
        }
        rec.update(copy.deepcopy(self.extra))
        return rec

    def summary(self):
        full = self.record()
        keys = ("_id", "label", "description", "status", "org_id", "org", "space_id", "space",
                "phases", "backends", "routes", "current_phase")
        out = {k: full[k] for k in keys}
        for group in ("group_A", "group_B"):
            out[group] = {k: full[group][k] for k in ("label", "initial_size", "current_size", "mapped")}
        for k, v in self.extra.items():
            out[k] = copy.deepcopy(v)
        return out


class Rule:
    """What to do to the next matching request(s).

    Matching: "method" (exact, optional), "path" (the raw path without query, exact,
    optional), "path_re" (a regular expression searched in the raw path with query).
    Effects: "delay" seconds before answering; "status", "body" (text) or "json" (any
    value, encoded), "headers" (list of [name, value], added in order), "redirect" (a
    Location; status 302 unless given); "gzip" (compress the answer body); "chunked"
    (send the body in chunks); "truncate" (announce more body than is sent, then hang
    up); "drop" (close the connection without an answer).
    Without status/body/json/redirect/drop, the normal answer is sent, changed by the
    other effects. "times" (default 1) is how many requests the rule applies to.
    """

    def __init__(self, spec):
        self.spec = spec
        self.remaining = int(spec.get("times", 1))

    def matches(self, method, raw_path):
        spec = self.spec
        path_only = raw_path.split("?", 1)[0]
        if "method" in spec and spec["method"] != method:
            return False
        if "path" in spec and spec["path"] != path_only:
            return False
        if "path_re" in spec and not re.search(spec["path_re"], raw_path):
            return False
        return True

    def replaces_answer(self):
        return any(k in self.spec for k in ("status", "body", "json", "redirect", "drop"))


class State:
    """Everything the service knows, behind one lock."""

    def __init__(self, time_scale, require_token, log_file):
        self.lock = threading.Lock()
        self.settings = {
            "time_scale": time_scale,
            "abort_seconds": 1.0,
            "require_token": require_token,
            "info": {"cloud_backends": ["cf-local"], "version": "2.4.1",
                     "update_gui_url": "https://ui.example.test/updates"},
            "org": "test-org",
            "org_id": "org-guid-1",
            "space_names": {"space-guid-1": "dev-space"},
        }
        self.deployments = {}  # space guid -> {id: Deployment}, in creation order
        self.next_id = 1
        self.rules = []
        self.log = []
        self.log_file = log_file

    def new_id(self):
        dep_id = "%024x" % (0x5e1f00000000000000000000 + self.next_id)
        self.next_id += 1
        return dep_id

    def take_rule(self, method, raw_path):
        with self.lock:
            for rule in self.rules:
                if rule.matches(method, raw_path):
                    rule.remaining -= 1
                    if rule.remaining <= 0:
                        self.rules.remove(rule)
                    return rule
        return None

    def record_request(self, entry):
        with self.lock:
            self.log.append(entry)
            if self.log_file:
                with open(self.log_file, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry) + "\n")

    def space(self, guid):
        return self.deployments.setdefault(guid, {})

    def find(self, guid, label_or_id, now):
        """A deployment of the space by id, else by label."""
        space = self.space(guid)
        for dep in space.values():
            dep.refresh(now, self.settings)
        if label_or_id in space:
            return space[label_or_id]
        for dep in space.values():
            if dep.label and dep.label == label_or_id:
                return dep
        raise ServiceError(404, "Not Found", "Deployment %s not found" % label_or_id, "NotFoundException")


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
        spec = rule.spec if rule else {}
        if spec.get("gzip"):
            body = gzip.compress(body)
        self.send_response(status)
        if content_type and body:
            self.send_header("Content-Type", content_type)
        if spec.get("gzip"):
            self.send_header("Content-Encoding", "gzip")
        for name, value in headers:
            self.send_header(name, value)
        for name, value in spec.get("headers", []):
            self.send_header(name, value)
        if spec.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for start in range(0, len(body), 7):
                piece = body[start:start + 7]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        else:
            announced = len(body) + (10 if spec.get("truncate") else 0)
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
        if rule and rule.spec.get("delay"):
            time.sleep(float(rule.spec["delay"]))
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
        spec = rule.spec
        if spec.get("drop"):
            # No answer at all: the server closes the connection after this handler.
            self.close_connection = True
            return
        headers = []
        status = int(spec.get("status", 302 if "redirect" in spec else 200))
        if "redirect" in spec:
            headers.append(("Location", spec["redirect"]))
        if "json" in spec:
            body = json.dumps(spec["json"]).encode("utf-8")
            content_type = "application/json"
        else:
            body = spec.get("body", "").encode("utf-8")
            content_type = spec.get("content_type", "application/json" if body[:1] in (b"{", b"[") else
                                    "text/html; charset=utf-8")
        self.send_answer(status, body, headers=headers, content_type=content_type, rule=rule)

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
                state.rules.append(Rule(value or {}))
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
            server.state.rules = [Rule(spec) for spec in json.load(f)]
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
