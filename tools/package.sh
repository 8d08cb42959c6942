#!/usr/bin/env bash
# Builds the Debian packages into build/packages/ (debhelper, from
# packaging/debian/, on a copy of the source in build/package-src/), then
# checks them with lintian. Installing them: apt install ./build/packages/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh packaging

version=$(sed -n 's/^project(sqltables VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packaged=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
if [ "${packaged%-*}" != "$version" ]; then
  echo "package.sh: packaging/debian/changelog is at $packaged, the project at $version:" \
    "add a changelog entry (dch -v $version-1)" >&2
  exit 1
fi

work=build/package-src
source=$work/sqltables-$version
rm -rf "$work" build/packages
mkdir -p "$source" build/packages
tar -C . --exclude-vcs --exclude='./build*' --exclude=./fuzz/corpus-run \
  --exclude=./fuzz/findings --exclude=./packaging -cf - . | tar -C "$source" -xf -
cp -r packaging/debian "$source/debian"

(cd "$source" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
    nice -n 10 dpkg-buildpackage -b -us -uc --no-sign >../build.log 2>&1) || {
  tail -n 40 "$work/build.log" >&2
  echo "package.sh: the package build failed; the whole log: $work/build.log" >&2
  exit 1
}
# Debug symbols apart, so that ./build/packages/*.deb are the packages to use.
mkdir -p build/packages/debug
mv "$work"/*-dbgsym_*.deb build/packages/debug/
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo build/packages/

echo "Packages in build/packages/:"
(cd build/packages && ls -1 ./*.deb)
# Errors fail the build; the warnings and notes are listed.
lintian --allow-root --fail-on error --display-level '>=pedantic' \
  build/packages/*.deb build/packages/debug/*.deb
