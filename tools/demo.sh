#!/usr/bin/env bash
# Installs what is missing, builds, and runs the plug-in under the local Go host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
echo "(the scenario against the local stand-ins arrives with the host connection)"
