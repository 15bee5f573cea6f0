#!/usr/bin/env bash
# Builds QSOTRAK and starts a local visit (COM0, ANSI on) in the scratch
# directory demo/, made from samples/QSOTRAK.CFG and samples/DORINFO1.DEF.
# The directory is kept between runs, so the second run is a returning
# caller; --fresh starts it afresh. Installs the Debian packages it needs when
# they are missing (as root, or through sudo). The door's exit code is this
# script's exit code.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: bash scripts/demo.sh [--fresh]" >&2
  exit 2
}

fresh=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    *) usage ;;
  esac
done

source scripts/ensure-packages.sh

build=${QSOTRAK_BUILD_DIR:-build}
cmake -S . -B "$build" -DQSOTRAK_WERROR=ON >/dev/null
cmake --build "$build" --target qsotrak -j"$(nproc)" >/dev/null
door="$(cd "$build" && pwd)/qsotrak"

if ((fresh)); then
  rm -rf demo
fi
mkdir -p demo
for f in QSOTRAK.CFG DORINFO1.DEF; do
  [[ -e demo/$f ]] || cp "samples/$f" "demo/$f"
done

cd demo
# The door sends code page 437; a UTF-8 terminal shows its box drawing only
# through luit. Without a terminal the door reads its keys as they come.
if [[ -t 0 && -t 1 && $(locale charmap 2>/dev/null) == "UTF-8" ]] && command -v luit >/dev/null; then
  run=(luit -encoding CP437 -- "$door")
else
  run=("$door")
fi
set +e
"${run[@]}"
code=$?
set -e
exit "$code"
