#!/usr/bin/env bash
# Installs the built door into a scratch prefix and runs the installed
# program there: a visit that ends at once, then deleting a player.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
door="$scratch/prefix/bin/qsotrak"
examples="$scratch/prefix/share/doc/qsotrak/examples"
test -x "$door"
test -f "$examples/QSOTRAK.CFG"
test -f "$examples/DORINFO1.DEF"

mkdir "$scratch/door"
cp "$examples/QSOTRAK.CFG" "$examples/DORINFO1.DEF" "$scratch/door/"
cd "$scratch/door"

# A local caller whose first key is the end of the session (byte 255).
status=0
printf '\377' | "$door" >out.txt 2>err.txt || status=$?
if [[ $status -ne 99 ]]; then
  echo "visit ended with $status, expected 99"; cat err.txt; exit 1
fi
grep -q "Creating necessary System files" err.txt
test -f SYSTEM.DAT && test -f WINNERS.DAT

# Deleting a player from the command line.
status=0
"$door" John Smith >out.txt 2>err.txt || status=$?
if [[ $status -ne 0 ]]; then
  echo "delete ended with $status, expected 0"; cat err.txt; exit 1
fi
grep -q "QSOTRAK v. 1.0" out.txt
echo "installed door works"
