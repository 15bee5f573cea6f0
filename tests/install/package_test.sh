#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it: its file list, its
# control fields, the programs run from the unpacked package, and both
# manual pages rendered by man.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.txt" 2>&1 ||
  { cat "$scratch/cpack.txt"; exit 1; }
debs=("$scratch"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}

# The files it holds.
dpkg-deb -c "$deb" | awk '{print $NF}' >"$scratch/files.txt"
for file in ./usr/bin/qsotrak ./usr/bin/qsotrak-sysop \
            ./usr/share/man/man6/qsotrak.6 ./usr/share/man/man8/qsotrak-sysop.8 \
            ./usr/share/doc/qsotrak/sysop-guide.md \
            ./usr/share/doc/qsotrak/examples/QSOTRAK.CFG \
            ./usr/share/doc/qsotrak/examples/DORINFO1.DEF \
            ./usr/share/doc/qsotrak/examples/qsotrak-scores.service \
            ./usr/share/doc/qsotrak/examples/qsotrak-scores.timer \
            ./usr/share/doc/qsotrak/examples/qsotrak-scores.cron \
            ./usr/share/doc/qsotrak/examples/qsotrak.logrotate \
            ./usr/share/doc/qsotrak/examples/qsotrak-rlogin.socket \
            ./usr/share/doc/qsotrak/examples/qsotrak-rlogin@.service; do
  grep -qxF "$file" "$scratch/files.txt" || { echo "the package lacks $file"; cat "$scratch/files.txt"; exit 1; }
done
if grep -v -e '^\./usr/' -e '^\./$' "$scratch/files.txt"; then
  echo "files outside /usr"; exit 1
fi
[[ $(dpkg-deb -f "$deb" Package) == qsotrak ]]
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "no dependency on libc6"; exit 1; }

# The programs, run from the unpacked package.
root="$scratch/root"
dpkg -x "$deb" "$root"
door="$root/usr/bin/qsotrak"
sysop="$root/usr/bin/qsotrak-sysop"
"$door" --version | grep -q "QSOTRAK" || { echo "qsotrak --version"; exit 1; }
"$sysop" --help >"$scratch/help.txt"
grep -q "check" "$scratch/help.txt" || { echo "qsotrak-sysop --help"; cat "$scratch/help.txt"; exit 1; }

mkdir "$scratch/door" "$scratch/empty"
cp "$root/usr/share/doc/qsotrak/examples/QSOTRAK.CFG" "$root/usr/share/doc/qsotrak/examples/DORINFO1.DEF" \
   "$scratch/door/"
# A local caller whose first key is the end of the session (byte 255).
status=0
(cd "$scratch/door" && printf '\377' | "$door" >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
[[ $status -eq 99 ]] || { echo "visit ended with $status, expected 99"; cat "$scratch/err.txt"; exit 1; }
"$sysop" -C "$scratch/door" check >"$scratch/out.txt" || { echo "check failed"; cat "$scratch/out.txt"; exit 1; }
grep -qx "The files are sound." "$scratch/out.txt"
status=0
"$sysop" -C "$scratch/empty" check >"$scratch/out.txt" || status=$?
[[ $status -eq 2 ]] || { echo "check in an empty directory ended with $status, expected 2"; exit 1; }
"$sysop" -C "$scratch/door" scores --format html -o scores.html
grep -q "Worked All States" "$scratch/door/scores.html"

# Both manual pages, rendered without a warning.
for page in man6/qsotrak.6:QSOTRAK man8/qsotrak-sysop.8:QSOTRAK-SYSOP; do
  file="$root/usr/share/man/${page%%:*}"
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" >"$scratch/page.txt" 2>"$scratch/warnings.txt" ||
    { echo "man -l $file failed"; cat "$scratch/warnings.txt"; exit 1; }
  [[ ! -s $scratch/warnings.txt ]] || { echo "man -l $file warns:"; cat "$scratch/warnings.txt"; exit 1; }
  head -1 "$scratch/page.txt" | grep -q "^${page##*:}(" || { echo "$file: no title line"; head -3 "$scratch/page.txt"; exit 1; }
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" "$scratch/page.txt" || { echo "$file: no $section"; exit 1; }
  done
  if awk 'length > 80' "$scratch/page.txt" | grep -q .; then
    echo "$file: lines wider than 80 columns"; exit 1
  fi
done
echo "the Debian package holds and runs both programs, the manual pages, the guide and the examples"
