#!/usr/bin/env bash
# Installs the built door into a scratch prefix and runs the installed
# programs there: a visit that ends at once, deleting a player, and the
# sysop's program on the files they leave.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
door="$scratch/prefix/bin/qsotrak"
sysop="$scratch/prefix/bin/qsotrak-sysop"
examples="$scratch/prefix/share/doc/qsotrak/examples"
test -x "$door"
test -x "$sysop"
test -f "$scratch/prefix/share/doc/qsotrak/sysop-guide.md"
test -f "$examples/QSOTRAK.CFG"
test -f "$examples/DORINFO1.DEF"
test -f "$examples/door32.sys"
test -f "$examples/DOOR.SYS"
for example in qsotrak-scores.service qsotrak-scores.timer qsotrak-scores.cron qsotrak.logrotate \
               qsotrak.socket qsotrak@.service qsotrak.inetd qsotrak.xinetd \
               qsotrak-rlogin.socket qsotrak-rlogin@.service; do
  test -f "$examples/$example"
done
test -x "$examples/qsotrak-node"
test -f "$scratch/prefix/share/man/man6/qsotrak.6.gz"
test -f "$scratch/prefix/share/man/man8/qsotrak-sysop.8.gz"
test -s "$scratch/prefix/share/doc/qsotrak/how-to-play.txt"
test -s "$scratch/prefix/share/doc/qsotrak/how-to-play.ans"
# The examples name the programs under the prefix installed to.
grep -qx "door=$scratch/prefix/bin/qsotrak" "$examples/qsotrak-node"
for example in qsotrak-scores.service qsotrak-scores.cron; do
  grep -q "$scratch/prefix/bin/qsotrak-sysop -C " "$examples/$example" ||
    { echo "$example does not name the installed program"; cat "$examples/$example"; exit 1; }
  if grep -q "/usr/bin" "$examples/$example"; then echo "$example names /usr/bin"; exit 1; fi
done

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

# The DOOR32.SYS and DOOR.SYS samples, named with -d, are read as theirs.
for sample in door32.sys DOOR.SYS; do
  status=0
  printf '\377' | "$door" -d "$examples/$sample" >out.txt 2>err.txt || status=$?
  if [[ $status -ne 99 ]]; then
    echo "visit with $sample ended with $status, expected 99"; cat err.txt; exit 1
  fi
  grep -q "start: drop file $examples/$sample, caller DEMO CALLER, local console" QSOTRAK.LOG
done

# Deleting a player from the command line.
status=0
"$door" John Smith >out.txt 2>err.txt || status=$?
if [[ $status -ne 0 ]]; then
  echo "delete ended with $status, expected 0"; cat err.txt; exit 1
fi
grep -q "QSOTRAK v. 1.0" out.txt

# The sysop's program, from elsewhere, on the door's directory.
cd "$scratch"
"$sysop" -C door check >out.txt 2>err.txt || { echo "check failed"; cat out.txt err.txt; exit 1; }
grep -q "The files are sound." out.txt
"$sysop" -C door scores --format ansi -o BULLETIN.ANS 2>err.txt || { cat err.txt; exit 1; }
test -s door/BULLETIN.ANS
"$sysop" -C door lock John Smith >out.txt
grep -q "John Smith" door/WASNOT.TXT
"$sysop" -C door unlock John Smith >out.txt
grep -q "Took 1 line naming John Smith off WASNOT.TXT." out.txt
echo "installed door and sysop's program work"
