#!/usr/bin/env bash
# Builds the optimised program and every benchmark, runs them all in one go on a private X
# display (the start-up benchmark maps windows) and prints their tables: each row compares the
# contenders measured in this same run. Extra arguments go to every benchmark program
# (e.g. --benchmark_min_time=0.1).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${IN_XVFB:-}" ]; then
  ./scripts/install-deps.sh bench
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "$(nproc)" >/dev/null
  IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

echo "## $(date -u +%Y-%m-%d) on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
for program in build/release/bench/*_bench; do
  echo
  echo "## $(basename "$program")"
  # The console report goes to standard error with the table at its end; keep only the table.
  "$program" "$@" 2>&1 >/dev/null | sed -n '/^### /,$p'
done
