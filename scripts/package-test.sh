#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh checks it with lintian and appstreamcli),
# installs it with apt on this machine, runs the installed /usr/bin/quorvane through the
# end-to-end test, purges it again and checks that nothing it installed is left, nor any
# package that apt brought in for it. Needs root (or sudo); refuses to run where quorvane is
# already installed, since it would remove that installation.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
fail() {
  echo "package-test: FAIL: $*" >&2
  exit 1
}
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' | awk '$1 == "ii" {print $2}' | sort
}

if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q 'ok installed$'; then
  fail "quorvane is installed on this machine; remove it first (apt-get purge quorvane)"
fi

./scripts/package.sh
package=$(ls build/package/*.deb)
[ "$(dpkg-deb -f "$package" Architecture)" = i386 ] || fail "the package is not for i386"
dpkg-deb -f "$package" Depends | grep -qF 'fonts-liberation2 | fonts-urw-base35' ||
  fail "the package does not depend on a font with Helvetica's metrics"

work=$(mktemp -d)
installed=no
purge() {
  # The package and whatever apt installed along with it.
  local brought
  brought=$(comm -13 "$work/packages-before" <(installed_packages))
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $brought >/dev/null
  installed=no
}
cleanup() {
  if [ "$installed" = yes ]; then purge; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The paths the package brings that are not on the machine yet: all must be gone after the purge.
dpkg-deb --fsys-tarfile "$package" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' |
  while read -r path; do [ -e "$path" ] || echo "$path"; done > "$work/new-paths"
installed_packages > "$work/packages-before"

installed=yes
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "$(realpath "$package")" >/dev/null
[ -x /usr/bin/quorvane ] || fail "no /usr/bin/quorvane after the install"
file /usr/bin/quorvane | grep -q ', stripped' || fail "/usr/bin/quorvane is not stripped"
# F1 must find the help file where the package put it: nothing lies beside the program.
[ -f /usr/share/quorvane/quorv.hlp ] || fail "no /usr/share/quorvane/quorv.hlp"
[ ! -e /usr/bin/quorv.hlp ] || fail "a help file lies beside /usr/bin/quorvane"
# On a private display of its own, as the suite's window tests run.
QUORVANE_E2E_DISPLAY=1 tests/support/with_display.sh tests/app/end_to_end.sh --installed /usr

purge
if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -qv 'not-installed$'; then
  fail "dpkg still knows quorvane after the purge"
fi
while read -r path; do [ ! -e "$path" ] || echo "$path"; done < "$work/new-paths" > "$work/left"
[ ! -s "$work/left" ] || fail "left after the purge: $(tr '\n' ' ' < "$work/left")"
echo "package-test: passed"
