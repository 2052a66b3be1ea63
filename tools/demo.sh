#!/usr/bin/env bash
# Installs what is missing, builds, and runs the plug-in under the local Go host
# (build/cfhost, which serves the cf host's RPC service with Go's own net/rpc):
# first the metadata handshake of "cf install-plugin", then a deployment's whole life
# against the simulated deployment service (tests/e2e/fake_service.py) on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null

work=$(mktemp -d)
service_pid=
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# The host's configuration, where a real host keeps it below CF_HOME.
mkdir -p "$work/cf-home/.cf"
echo '{"SpaceFields":{"Guid":"space-guid-1","Name":"dev-space"}}' >"$work/cf-home/.cf/config.json"
# A clean environment: a logged-in user, a targeted space, no trace, no colours.
clean=(env -i PATH="$PATH" HOME="$work" CF_HOME="$work/cf-home")
host=(build/cfhost --api-endpoint=https://api.example.com --token="bearer demo-token" --user=demo-user
      --org=demo-org --org-guid=org-guid-1)

echo "== cf install-plugin: the host starts 'quillmar PORT SendMetadata' and keeps what it receives"
"${clean[@]}" "${host[@]}" --metadata-out="$work/metadata.json" build/quillmar SendMetadata
echo "exit status: 0"
python3 - "$work/metadata.json" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
v = m["Version"]
print(f'plug-in {m["Name"]} version {v["Major"]}.{v["Minor"]}.{v["Build"]}, {len(m["Commands"])} commands:')
for c in m["Commands"]:
    first_usage_line = c["UsageDetails"]["Usage"].splitlines()[0].strip()
    print(f'  {c["Name"]:<24} {first_usage_line:<52} {len(c["UsageDetails"]["Options"] or {})} options')
PY

echo
echo "== the simulated deployment service starts on loopback"
python3 tests/e2e/fake_service.py --port-file="$work/port" >/dev/null &
service_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
endpoint="http://127.0.0.1:$(cat "$work/port")"
echo "CF_QUILLMAR_ENDPOINT=$endpoint"
clean+=(CF_QUILLMAR_ENDPOINT="$endpoint")

# One host command: the host starts 'quillmar PORT quillmar-<command> ARGS...'.
cf() {
  echo
  echo "== cf quillmar-$*"
  set +e
  "${clean[@]}" "${host[@]}" build/quillmar "quillmar-$@"
  local status=$?
  set -e
  echo "(exit status: $status)"
}

cf service-info
cf create app-blue app-green -l demo-release -m -u 2m -t 10m -w 2m -d "first rollout of app-green"
cf list
cf show demo-release
cf advance demo-release
cf pause demo-release
cf resume demo-release
cf rollback demo-release
cf delete demo-release --force
cf list
echo
echo "== an automatic deployment moves on by itself: check-phase waits (one re-read every 10 s) until it is in test"
cf create app-green app-violet -l auto-release -u 5s -t 10m -w 2m
cf check-phase auto-release -p test -w 30s
cf check-status auto-release -s in_progress
echo
echo "== failures end with exit status 1: a label the service does not know"
cf show no-such-release
