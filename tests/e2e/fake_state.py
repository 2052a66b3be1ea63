"""What the simulated deployment service knows: deployments moving through their phases,
the rules that force the next answers, and the request log (see fake_service.py)."""

import copy
import datetime
import json
import re
import threading

PHASE_NAMES = ["Initial", "Rampup", "Test", "Rampdown", "Final"]
FINAL_PHASE = 4
# Statuses in which a deployment is still under way (delete needs force then).
ACTIVE_STATUSES = ("IN_PROGRESS", "PAUSED", "ABORTING")
# The most bytes an "endless" streamed body sends, so that a client that reads without
# end cannot keep the service busy without end; and how long a streamed body waits for
# a client that stopped reading.
STREAM_CAP = 4 << 30
STREAM_STALL_SECONDS = 30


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
    Effects: "delay" seconds before answering; "status", "body" (text), "body_base64"
    (bytes as they are sent, valid UTF-8 or not) or "json" (any value, encoded),
    "headers" (list of [name, value], added in order), "redirect" (a
    Location; status 302 unless given); "gzip" (compress the answer body); "chunked"
    (send the body in chunks); "trailers" (list of [name, value] sent after the last
    chunk and announced in a Trailer header; implies "chunked"); "truncate" (announce more body than is sent, then hang
    up); "drop" (close the connection without an answer).
    "stream_bytes": a body of that many filler bytes, made as it is sent and never held
    whole, or "endless" for one that goes on until the client hangs up (or stops reading
    for STREAM_STALL_SECONDS; never more than STREAM_CAP bytes). With "gzip" the count is
    of the inflated bytes, sent as one gzip member made once per service process for each
    size (an endless body cannot be gzipped). Sent with a Content-Length, or in chunks with
    "chunked"; an endless body without "chunked" runs to the connection's end. "status"
    (default 200), "content_type" (default text/plain) and "headers" apply as above.
    Without status/body/json/redirect/drop/stream_bytes, the normal answer is sent,
    changed by the other effects. "times" (default 1) is how many requests the rule
    applies to. A rule that cannot be followed is refused with ValueError.
    """

    def __init__(self, forced):
        if not isinstance(forced, dict):
            raise ValueError("a rule is a JSON object")
        size = forced.get("stream_bytes")
        if size is not None and size != "endless" and not (isinstance(size, int) and size >= 0):
            raise ValueError("stream_bytes is a byte count or \"endless\"")
        if size == "endless" and forced.get("gzip"):
            raise ValueError("an endless body cannot be gzipped")
        self.forced = forced
        self.remaining = int(forced.get("times", 1))

    def matches(self, method, raw_path):
        forced = self.forced
        path_only = raw_path.split("?", 1)[0]
        if "method" in forced and forced["method"] != method:
            return False
        if "path" in forced and forced["path"] != path_only:
            return False
        if "path_re" in forced and not re.search(forced["path_re"], raw_path):
            return False
        return True

    def replaces_answer(self):
        return any(k in self.forced for k in ("status", "body", "body_base64", "json", "redirect", "drop",
                                              "stream_bytes"))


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
