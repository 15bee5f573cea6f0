#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it: lintian finds no error
# in it, its file list, its control fields, the programs run from the
# unpacked package, and both manual pages rendered by man.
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
doc=./usr/share/doc/qsotrak
for file in ./usr/bin/qsotrak ./usr/bin/qsotrak-sysop \
            ./usr/share/man/man6/qsotrak.6.gz ./usr/share/man/man8/qsotrak-sysop.8.gz \
            $doc/copyright $doc/changelog.Debian.gz $doc/sysop-guide.md \
            $doc/how-to-play.txt $doc/how-to-play.ans \
            $doc/examples/QSOTRAK.CFG $doc/examples/DORINFO1.DEF \
            $doc/examples/door32.sys $doc/examples/DOOR.SYS \
            $doc/examples/qsotrak-scores.service $doc/examples/qsotrak-scores.timer \
            $doc/examples/qsotrak-scores.cron $doc/examples/qsotrak.logrotate \
            $doc/examples/qsotrak-node $doc/examples/qsotrak.socket $doc/examples/qsotrak@.service \
            $doc/examples/qsotrak.inetd $doc/examples/qsotrak.xinetd \
            $doc/examples/qsotrak-rlogin.socket $doc/examples/qsotrak-rlogin@.service; do
  grep -qxF "$file" "$scratch/files.txt" || { echo "the package lacks $file"; cat "$scratch/files.txt"; exit 1; }
done
if grep -v -e '^\./usr/' -e '^\./$' "$scratch/files.txt"; then
  echo "files outside /usr"; exit 1
fi
[[ $(dpkg-deb -f "$deb" Package) == qsotrak ]]
[[ $(dpkg-deb -f "$deb" Section) == misc ]] || { echo "section $(dpkg-deb -f "$deb" Section)"; exit 1; }
[[ $(dpkg-deb -f "$deb" Version) == *-* ]] || { echo "no Debian revision in the version"; exit 1; }
dpkg-deb -f "$deb" Maintainer | grep -qv localhost || { echo "maintainer on localhost"; exit 1; }

# lintian: no error. The one warning left is initial-upload-closes-no-bugs:
# the first changelog entry of a package uploaded to Debian closes its ITP
# bug, and this package is built outside Debian, so there is none; any
# other warning fails too.
command -v lintian >/dev/null || { echo "lintian is missing (bash scripts/ensure-packages.sh installs it)"; exit 1; }
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1 || true
if grep -E '^[EW]: ' "$scratch/lintian.txt" | grep -v ' initial-upload-closes-no-bugs '; then
  echo "lintian:"; cat "$scratch/lintian.txt"; exit 1
fi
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
for page in man6/qsotrak.6.gz:QSOTRAK man8/qsotrak-sysop.8.gz:QSOTRAK-SYSOP; do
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
# The examples name the programs where the package puts them.
grep -qx 'door=/usr/bin/qsotrak' "$root/usr/share/doc/qsotrak/examples/qsotrak-node"
grep -q '^ExecStart=/usr/bin/qsotrak-sysop ' "$root/usr/share/doc/qsotrak/examples/qsotrak-scores.service"
echo "the Debian package is lintian-clean, holds and runs both programs, the manual pages, the guide and the examples"
