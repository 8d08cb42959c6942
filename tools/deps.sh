#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, skipping the
# step when all are present; `deps.sh packaging` adds what building and
# checking the Debian packages needs. Run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev rapidjson-dev
  qt6-base-dev qt6-base-dev-tools libxcb1-dev
  xvfb xauth fonts-liberation fonts-wine
  clang libclang-rt-14-dev
  python3 time groff-base
  python3-dev python3-pybind11 python3-pytest python3-dask python3-distributed
  python3-build python3-setuptools python3-wheel python3-venv git
  python3-pandas python3-sqlglot python3-jsonschema
  libsqlite3-dev sqlite3
  emscripten esbuild nodejs npm chromium
  postgresql-15 postgresql-server-dev-15
)
if [ "${1:-}" = packaging ]; then
  packages+=(debhelper dh-python dpkg-dev lintian desktop-file-utils mandoc bash-completion)
fi

# Node.js and npm may come from elsewhere than Debian (NodeSource's nodejs
# holds npm and conflicts with Debian's): a command on PATH will do.
declare -A command_of=([nodejs]=node [npm]=npm)
missing=()
for p in "${packages[@]}"; do
  if [ -n "${command_of[$p]:-}" ] && command -v "${command_of[$p]}" >/dev/null; then
    continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "deps.sh: updating the package lists, then installing ${#missing[@]} packages: ${missing[*]}" >&2
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
