#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts it on the user's display.
set -euo pipefail
cd "$(dirname "$0")/.."

# FLTK 1.3 talks to an X server (XWayland on a Wayland desktop).
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display to show the window on (DISPLAY is not set)" >&2
  exit 1
fi

./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target quorvane
exec build/release/app/quorvane
