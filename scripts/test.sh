#!/usr/bin/env bash
# Builds QSOTRAK with warnings as errors and runs every test: unit tests and
# the end-to-end tests of the real program. Installs the Debian packages it
# needs when they are missing (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config luit)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

build=${QSOTRAK_BUILD_DIR:-build}
cmake -S . -B "$build" -DQSOTRAK_WERROR=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
