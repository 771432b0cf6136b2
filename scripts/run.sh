#!/usr/bin/env bash
# Installs what building and running need, builds the optimised program alone (no tests, no
# benchmarks) in build/run and starts it on the user's display.
set -euo pipefail
cd "$(dirname "$0")/.."

# FLTK 1.3 talks to an X server (XWayland on a Wayland desktop).
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display to show the window on (DISPLAY is not set)" >&2
  exit 1
fi

./scripts/install-deps.sh
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF \
  -DQUORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)" --target quorvane
exec build/run/app/quorvane
