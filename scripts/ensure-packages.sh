# Sourced by the build scripts: installs the Debian packages that building,
# testing and running the door and the sysop's program need (chromium opens
# the sysop's web page in a test, and tests call the door through Debian's
# telnet and rlogin clients and through systemd-socket-activate, standing in
# for inetd and systemd; dpkg-dev lets CPack find the package's dependencies, and
# man-db with groff-base renders the manual pages in the package's test;
# clang and its runtime build the fuzzers), when any of them is missing (as
# root, or through sudo).
#
# An entry "a|b" is there when any of its packages is installed, and
# installs the first when none is.
qsotrak_packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config
                  libcli11-dev nlohmann-json3-dev chromium telnet rsh-redone-client systemd
                  dpkg-dev man-db groff-base
                  clang libclang-rt-dev)
qsotrak_missing=()
for qsotrak_entry in "${qsotrak_packages[@]}"; do
  IFS='|' read -ra qsotrak_choices <<< "$qsotrak_entry"
  qsotrak_have=0
  for p in "${qsotrak_choices[@]}"; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      qsotrak_have=1
      break
    fi
  done
  ((qsotrak_have)) || qsotrak_missing+=("${qsotrak_choices[0]}")
done
if ((${#qsotrak_missing[@]})); then
  qsotrak_sudo=""
  [[ $(id -u) -eq 0 ]] || qsotrak_sudo="sudo"
  $qsotrak_sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $qsotrak_sudo apt-get install -y "${qsotrak_missing[@]}"
fi
