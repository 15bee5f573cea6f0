#!/usr/bin/env bash
# Builds QSOTRAK and runs every test (unit tests, the end-to-end tests of
# the real program, the install test) in three configurations:
#   default   RelWithDebInfo, warnings as errors
#   release   Release, warnings as errors
#   sanitize  AddressSanitizer and UndefinedBehaviorSanitizer
# Name configurations as arguments to run only those (e.g. `test.sh default`).
# Installs the Debian packages it needs when they are missing (as root, or
# through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/ensure-packages.sh

build=${QSOTRAK_BUILD_DIR:-build}
configurations=("$@")
((${#configurations[@]})) || configurations=(default release sanitize)

for configuration in "${configurations[@]}"; do
  case "$configuration" in
    default) dir=$build; options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQSOTRAK_WERROR=ON) ;;
    release) dir=$build-release; options=(-DCMAKE_BUILD_TYPE=Release -DQSOTRAK_WERROR=ON) ;;
    # g++ 12 warns falsely in its own headers under the sanitizers; the two
    # builds above hold the code to warnings as errors.
    sanitize) dir=$build-sanitize
              options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQSOTRAK_SANITIZE=ON -DQSOTRAK_BUILD_BENCH=OFF) ;;
    *) echo "unknown configuration: $configuration (default, release, sanitize)" >&2; exit 2 ;;
  esac
  echo "=== $configuration: ${options[*]}"
  cmake -S . -B "$dir" "${options[@]}"
  cmake --build "$dir" -j"$(nproc)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
done
