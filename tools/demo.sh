#!/usr/bin/env bash
# Installs what is missing, builds, and runs the plug-in under the local Go host
# (build/cfhost, which serves the cf host's RPC service with Go's own net/rpc):
# first the metadata handshake of "cf install-plugin", then one command the host
# dispatches to the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cf-home"
echo '{"SpaceFields":{"Guid":"space-guid-1","Name":"dev-space"}}' >"$work/cf-home/config.json"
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
echo "== cf quillmar-service-info: the host starts 'quillmar PORT quillmar-service-info'"
set +e
"${clean[@]}" "${host[@]}" --record="$work/calls.txt" build/quillmar quillmar-service-info
status=$?
set -e
echo "exit status: $status"
echo "host calls made by the plug-in: $(tr '\n' ' ' <"$work/calls.txt")"
