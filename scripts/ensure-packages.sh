# Sourced by the build scripts: installs the Debian packages that they need,
# when any of them is missing (as root, or through sudo).
#
#   source scripts/ensure-packages.sh build   building and running the door
#                                             and the sysop's program only
#   source scripts/ensure-packages.sh         that and everything the tests
#                                             and benchmarks need
#
# Building needs the compiler, CMake, CLI11 and nlohmann-json, and gzip for
# the manual pages (always there). The tests add GoogleTest, Google
# Benchmark, libvterm (the end-to-end tests' terminal); chromium opens the
# sysop's web page in a test; Debian's telnet client calls the door, through
# telnetd and systemd-socket-activate (systemd) in the front-ends' test, and
# Debian's rlogin client calls the door server; openssh-server and
# openssh-client (sshd, ssh, ssh-keygen) and stunnel4 carry a member BBS's
# visits to the door server through the tunnels that the sysop guide sets up;
# dpkg-dev lets CPack find the package's dependencies, lintian checks the
# package, and man-db with groff-base renders the manual pages; clang and its
# runtime build the fuzzers.
#
# An entry "a|b" is there when any of its packages is installed, and
# installs the first when none is.
qsotrak_packages=(cmake g++ make pkg-config libcli11-dev nlohmann-json3-dev libsodium-dev)
if [[ ${1:-all} != build ]]; then
  qsotrak_packages+=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
                     chromium "inetutils-telnet|telnet" inetutils-telnetd rsh-redone-client systemd
                     openssh-server openssh-client stunnel4
                     dpkg-dev lintian
                     man-db groff-base clang libclang-rt-dev)
fi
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
