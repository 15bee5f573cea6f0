#!/usr/bin/env bash
# Builds QSOTRAK with warnings as errors and runs every test: unit tests and
# the end-to-end tests of the real program. Installs the Debian packages it
# needs when they are missing (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/ensure-packages.sh

build=${QSOTRAK_BUILD_DIR:-build}
cmake -S . -B "$build" -DQSOTRAK_WERROR=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
