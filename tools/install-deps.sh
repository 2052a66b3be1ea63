#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages (root, fresh machine).
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev zlib1g-dev rapidjson-dev
          libcurl4-openssl-dev libssl-dev libicu-dev golang-go python3 openssl ca-certificates
          libboost-dev clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
