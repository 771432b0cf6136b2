#!/usr/bin/env bash
# Installs the build with cmake --install and removes it with the uninstall target, twice: into a
# prefix that does not exist yet (all of it must go), and into one that already holds a
# directory with a file of someone else's (exactly what was there before must stay).
#
# Usage: uninstall.sh BUILD_DIR
set -euo pipefail

build_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

install_and_uninstall() {
  local prefix=$1 before after
  before=$(cd "$root" && find . | sort)
  cmake --install "$build_dir" --prefix "$prefix" >/dev/null
  [ -x "$prefix/bin/quorvane" ] || fail "not installed into $prefix"
  cmake --build "$build_dir" --target uninstall >/dev/null
  after=$(cd "$root" && find . | sort)
  [ "$before" = "$after" ] ||
    fail "after the uninstall from $prefix: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
}

install_and_uninstall "$root/home/.local"

mkdir -p "$root/usr/share/applications"
touch "$root/usr/share/applications/other.desktop"
install_and_uninstall "$root/usr"
echo "uninstall: passed"
