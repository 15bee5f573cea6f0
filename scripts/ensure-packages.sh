# Sourced by the build scripts: installs the Debian packages that building,
# testing and running the door and the sysop's program need (chromium opens
# the sysop's web page in a test), when any of them is missing (as root,
# or through sudo).
qsotrak_packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config luit
                  libcli11-dev nlohmann-json3-dev chromium)
qsotrak_missing=()
for p in "${qsotrak_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || qsotrak_missing+=("$p")
done
if ((${#qsotrak_missing[@]})); then
  qsotrak_sudo=""
  [[ $(id -u) -eq 0 ]] || qsotrak_sudo="sudo"
  $qsotrak_sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $qsotrak_sudo apt-get install -y "${qsotrak_missing[@]}"
fi
