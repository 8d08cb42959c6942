#!/usr/bin/env bash
# Builds tests/consumer outside the tree against the installed library, once
# with CMake (find_package: the shared and the static library) and once with
# pkg-config, and runs each program. ROOT (default /) is where the packages
# are installed: a throwaway root made by tools/package-test.sh, or the
# system after `apt install ./build/packages/*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath "${1:-/}")
root=${root%/}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=$root/usr/lib/$multiarch
work=$(mktemp -d /tmp/sqltables-consumer.XXXXXX)
trap 'rm -rf "$work"' EXIT
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

# Runs a consumer and checks where it takes the library from.
check() {
  local program=$1 linked=$2
  "$program"
  local found
  found=$(ldd "$program" | awk '$1 == "libsqltables.so.1" { print $3 }')
  if [ "$linked" = shared ] && [ "$found" != "$libdir/libsqltables.so.1" ]; then
    echo "consumer-test: $program takes libsqltables.so.1 from '${found:-nowhere}'," \
      "not from $libdir" >&2
    return 1
  fi
  if [ "$linked" = static ] && [ -n "$found" ]; then
    echo "consumer-test: $program, linked statically, needs libsqltables.so.1" >&2
    return 1
  fi
}

echo "== CMake: find_package(sqltables)"
cmake -S tests/consumer -B "$work/cmake" -DCMAKE_PREFIX_PATH="$root/usr" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$work/cmake" >/dev/null
check "$work/cmake/consumer" shared
check "$work/cmake/consumer_static" static

echo "== pkg-config sqltables"
flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$libdir/pkgconfig \
  pkg-config --cflags --libs sqltables)
# shellcheck disable=SC2086
g++ -std=c++17 -Wall -Wextra -Wpedantic tests/consumer/consumer.cpp $flags \
  -o "$work/consumer-pkg-config"
check "$work/consumer-pkg-config" shared
echo "consumer-test: the library installed in ${root:-/} builds and works"
