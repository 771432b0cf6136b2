#!/usr/bin/env bash
# The long soak: a million Evaluate commands (or as many as given) with generated field texts on
# the program's window, every one checked, then the figures for the README.
#
#   scripts/soak.sh [commands] [seed]      (defaults: 1000000 commands, seed 1)
#
# Builds build/soak (release), runs on a private Xvfb server. Exits non-zero when a command broke
# a rule or memory grew after the warm-up.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -z "${IN_XVFB:-}" ] && IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"

dir=build/soak
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target endurance_soak >/dev/null
"$dir/tests/endurance/endurance_soak" "${1:-1000000}" "${2:-1}"
