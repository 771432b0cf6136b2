#!/usr/bin/env bash
# Builds the Debian package of the optimised program (i386, for Debian 12 and its i386
# multiarch on amd64) into build/package/, then checks it with lintian and appstreamcli.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh package
out=build/package
dir=$out/build
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
rm -f "$out"/*.deb
(cd "$dir" && cpack -G DEB -B "$PWD/../cpack" >/dev/null)
mv "$out"/cpack/*.deb "$out"/
package=$(ls "$out"/*.deb)

# A warning or error from lintian fails the build (its informational tags do not), and any
# finding of appstreamcli but its pedantic notes.
lintian --fail-on error,warning "$package"
# The metadata together with the desktop entry and the icons it names, as installed. The URLs
# are not fetched: the build may have no network.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$package" "$tree"
appstreamcli validate-tree --strict --no-net "$tree"
echo "package.sh: $package"
