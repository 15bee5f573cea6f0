#!/usr/bin/env bash
# Builds QSOTRAK and starts a local visit (COM0, ANSI on) in the scratch
# directory demo/, made from samples/QSOTRAK.CFG and samples/DORINFO1.DEF.
# The directory is kept between runs, so the second run is a returning
# caller; --fresh starts it afresh. Installs the Debian packages that
# building the door needs when they are missing (as root, or through sudo),
# and builds it in build-demo/ without the tests and benchmarks, whose tools
# scripts/test.sh installs. The door's exit code is this script's exit code.
#
# The door speaks UTF-8 to a terminal whose locale does, and code page 437
# otherwise; it needs nothing between it and the terminal.
#
#   --door PATH  run this door program, already built, instead of building
#                one (nothing is installed then)
#   --dir DIR    the scratch directory, in place of demo/
set -euo pipefail

usage() {
  echo "usage: bash scripts/demo.sh [--fresh] [--door PATH] [--dir DIR]" >&2
  exit 2
}

fresh=0
door=""
demo=""
while (($#)); do
  case "$1" in
    --fresh) fresh=1 ;;
    --door) (($# >= 2)) || usage; door=$(realpath "$2"); shift ;;
    --dir) (($# >= 2)) || usage; demo=$(realpath -m "$2"); shift ;;
    *) usage ;;
  esac
  shift
done
cd "$(dirname "$0")/.."
demo=${demo:-demo}

if [[ -z $door ]]; then
  source scripts/ensure-packages.sh build
  build=${QSOTRAK_DEMO_BUILD_DIR:-build-demo}
  cmake -S . -B "$build" -DQSOTRAK_BUILD_TESTS=OFF -DQSOTRAK_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target qsotrak -j"$(nproc)" >/dev/null
  door="$(cd "$build" && pwd)/qsotrak"
fi

if ((fresh)); then
  rm -rf "$demo"
fi
mkdir -p "$demo"
for f in QSOTRAK.CFG DORINFO1.DEF; do
  [[ -e $demo/$f ]] || cp "samples/$f" "$demo/$f"
done

cd "$demo"
set +e
"$door"
code=$?
set -e
exit "$code"
