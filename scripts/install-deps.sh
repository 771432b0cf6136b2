#!/usr/bin/env bash
# Installs the Debian packages a task needs, in groups. Safe to run again: it only adds what is
# missing.
#
#   scripts/install-deps.sh [GROUP]...
#
# Without a group: what building and running the program need (scripts/run.sh). Each group adds:
#   package  building the Debian package and checking it (scripts/package.sh)
#   bench    the benchmark programs and their peers (scripts/bench.sh)
#   test     the tests, and the comma and Turkish locales they use; the suite also builds the
#            benchmark programs and the package, so this group brings bench and package too
#            (scripts/test.sh)
#   fuzz     clang with libFuzzer's i386 run-time and a private X display (scripts/fuzz-*.sh)
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# A font with Helvetica's metrics keeps the captions within the boxes they were laid out for.
RUN_PACKAGES=(g++-multilib cmake make libfltk1.3-dev:i386 fonts-liberation2)
PACKAGE_PACKAGES=(dpkg-dev file lintian appstream)
BENCH_PACKAGES=(
  libgtest-dev:i386 libgmock-dev:i386
  libbenchmark-dev:i386
  libmuparser-dev:i386 libfparser-dev:i386 libgsl-dev:i386 libboost-math-dev libxdamage-dev:i386
  xvfb xauth python3-mpmath
)
# fonts-urw-base35 is the package's other accepted font: the window tests run with each.
TEST_PACKAGES=(
  libgtest-dev:i386 libgmock-dev:i386
  xvfb xauth xdotool xclip x11-apps x11-utils imagemagick fontconfig fonts-urw-base35
  locales python3 python3-mpmath strace
)
FUZZ_PACKAGES=(clang libclang-rt-14-dev xvfb xauth)

PACKAGES=("${RUN_PACKAGES[@]}")
test_locales=no
for group in "$@"; do
  case $group in
    package) PACKAGES+=("${PACKAGE_PACKAGES[@]}") ;;
    bench)   PACKAGES+=("${BENCH_PACKAGES[@]}") ;;
    test)    PACKAGES+=("${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}")
             test_locales=yes ;;
    fuzz)    PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
    *) echo "install-deps.sh: unknown group '$group' (package, bench, test, fuzz)" >&2; exit 2 ;;
  esac
done

missing() {
  local pkg
  for pkg in $(printf '%s\n' "${PACKAGES[@]}" | sort -u); do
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

# The locales of the tests: a comma as decimal separator (de_DE), and letters whose case folds
# otherwise than in ASCII (tr_TR, where "I" is the capital of a dotless i).
if [ "$test_locales" = yes ]; then
  for test_locale in de_DE tr_TR; do
    locale -a 2>/dev/null | grep -qi "^$test_locale\.utf-\?8\$" && continue
    $SUDO sed -i "s/^# *$test_locale.UTF-8 UTF-8/$test_locale.UTF-8 UTF-8/" /etc/locale.gen
    grep -q "^$test_locale.UTF-8 UTF-8" /etc/locale.gen || echo "$test_locale.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  done
fi
