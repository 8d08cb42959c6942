#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, skipping the
# step when all are present; `deps.sh packaging` adds what building and
# checking the Debian packages needs. Run as root (or with sudo available).
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev rapidjson-dev
  qt6-base-dev qt6-base-dev-tools libxcb1-dev
  xvfb xauth fonts-liberation fonts-wine
  clang libclang-rt-14-dev
  python3 time groff-base
)
if [ "${1:-}" = packaging ]; then
  packages+=(debhelper dpkg-dev lintian desktop-file-utils mandoc bash-completion)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
