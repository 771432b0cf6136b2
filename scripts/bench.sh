#!/usr/bin/env bash
# Builds the optimised program and every benchmark, runs them all on a private X display (the
# start-up benchmark maps windows) and prints their tables: each row compares the contenders
# measured in the same runs. The programs run BENCH_RUNS times (5 unless given), one after the
# other in turn, each pinned to one core (BENCH_CPU, the last core unless given); within a run the
# repetitions of all contenders are shuffled together, each after a warm-up
# (bench/bench_table.h). Every figure printed is the median of the runs' figures with their least
# and greatest value (scripts/bench-summary.py). Extra arguments go to every Google Benchmark
# program (e.g. --benchmark_repetitions=15 or --benchmark_min_time=0.2). BENCH_PROGRAMS picks the
# programs by a pattern of their names (all of them, *_bench, unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${IN_XVFB:-}" ]; then
  ./scripts/install-deps.sh bench
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "${BENCH_JOBS:-6}" >/dev/null
  IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
runs=${BENCH_RUNS:-5}
tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT
programs=(build/release/bench/${BENCH_PROGRAMS:-*_bench})
# mpmath's figures for the hard integrals, taken once first on the same core and handed to
# hard_integrals_bench; Debian's python3 with its python3-mpmath (install-deps.sh), whatever else
# PATH finds first. HARD_INTEGRALS_TABLE=tests measures the tests' table instead of the benchmark's.
if [[ " ${programs[*]} " == *"/hard_integrals_bench "* ]]; then
  taskset -c "$cpu" /usr/bin/python3 bench/hard_integrals_mpmath.py ${HARD_INTEGRALS_TABLE:+--table "$HARD_INTEGRALS_TABLE"} \
    >"$tables/mpmath"
  export HARD_INTEGRALS_MPMATH=$tables/mpmath
fi
for run in $(seq "$runs"); do
  for program in "${programs[@]}"; do
    arguments=("$@")
    [ "$(basename "$program")" = startup_bench ] && arguments=()  # its starts are its own protocol
    # The console report goes to standard error with the tables at its end; keep only the tables.
    taskset -c "$cpu" "$program" "${arguments[@]+"${arguments[@]}"}" 2>&1 >/dev/null | sed -n '/^### /,$p' \
      >"$tables/$(basename "$program").$run"
  done
done

echo "## $(date -u +%Y-%m-%d) on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, pinned to core $cpu, $runs runs"
for program in "${programs[@]}"; do
  echo
  echo "## $(basename "$program")"
  ./scripts/bench-summary.py "$tables/$(basename "$program")".*
done
