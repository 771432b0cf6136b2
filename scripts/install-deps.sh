#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, from Debian's packages.
# Safe to run again: it only adds what is missing.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  g++-multilib cmake make
  libfltk1.3-dev:i386
  libgtest-dev:i386 libgmock-dev:i386
  libbenchmark-dev:i386
  libmuparser-dev:i386 libfparser-dev:i386 libgsl-dev:i386 libboost-math-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-apps x11-utils imagemagick
  locales python3-mpmath strace
  fonts-liberation2
)

missing() {
  local pkg
  for pkg in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' || echo "$pkg"
  done
}

apt_get() {
  # Another apt-get may hold the dpkg lock for a moment after the machine starts.
  local try
  for try in 1 2 3; do
    if $SUDO env DEBIAN_FRONTEND=noninteractive apt-get "$@"; then return 0; fi
    sleep 6
  done
  return 1
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

NEEDED=$(missing)
if [ -n "$NEEDED" ]; then
  apt_get update -q
  # shellcheck disable=SC2086
  apt_get install -y -q --no-install-recommends $NEEDED
fi

# A comma locale for the tests of the user's decimal separator.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
