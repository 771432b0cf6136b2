#!/usr/bin/env bash
# The command line, as a script uses it, without a display: what --integrate prints and the
# status it ends with for results, refusals, faults and bad arguments; --help and --version as
# GNU programs give them; a comma locale; everything printed whole and in order for a slow
# reader, and status 3 when standard output takes nothing; --batch (batch_lines.py holds its
# table of lines). Each case is run with DISPLAY unset.
#
# Usage: command_line_test.sh PROGRAM
set -uo pipefail

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A result's estimate line with the quadrature's figures, which no case here chooses, left out:
# the estimate keeps its form and its decimal separator (#.#E#, #,#E#, 0, INF), the count is #.
figures() {
  sed -E 's/estimate [0-9]([.,])[0-9]E-?[0-9]+ after [0-9]+ evaluations/estimate #\1#E# after # evaluations/
          s/estimate (0|INF) after [0-9]+ evaluations/estimate \1 after # evaluations/'
}

# run STATUS STDOUT STDERR ARGUMENT...: the program's status, standard output (its figures left
# out) and error must be these (STDOUT may be a pattern for [[ =~ ]] and STDERR one for grep -E
# when it starts with "~").
run() {
  local status=$1 out=$2 err=$3
  shift 3
  env -u DISPLAY "$program" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  local what
  what="quorvane$(printf ' [%s]' "${@:1:4}" | cut -c1-120)"
  if [ "$got" != "$status" ]; then
    echo "FAIL: $what: status $got, expected $status" >&2
    failures=$((failures + 1))
  fi
  local shown
  shown=$(figures <"$work/out")
  if { [ "${out:0:1}" = "~" ] && ! [[ $shown =~ ^${out:1}$ ]]; } ||
     { [ "${out:0:1}" != "~" ] && [ "$shown" != "$out" ]; }; then
    echo "FAIL: $what: standard output:" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  fi
  if [ "${err:0:1}" = "~" ]; then
    if ! grep -qE -- "${err:1}" "$work/err"; then
      echo "FAIL: $what: standard error: $(cat "$work/err")" >&2
      failures=$((failures + 1))
    fi
  elif [ "$(cat "$work/err")" != "$err" ]; then
    echo "FAIL: $what: standard error: $(cat "$work/err")" >&2
    failures=$((failures + 1))
  fi
}

usage_error="Try 'quorvane --help' for more information."
long_text=$(head -c 10000 /dev/zero | tr '\0' x)

# Results: converged 0, not converged 1, the integrand as the compiler read it. An integrand that
# reads x and is zero wherever it is sampled is red whatever the quadrature does.
run 0 $'0.33333333333333\nError estimate #.#E# after # evaluations\nRead as: x^2' "" --integrate 0 1 'x^2'
run 0 $'1.46265174590718\nError estimate #.#E# after # evaluations\nRead as: exp((-x)^2)' "" \
  --integrate 0 1 'exp(-x^2)'
run 1 $'0.00000000000000\nDid not converge: error estimate INF after # evaluations\nEvery sample was zero: something narrower than the samples\' spacing could lie between them\nRead as: 0*x' "" \
  --integrate 0 1 '0*x'
run 0 $'1.00000000000000\nError estimate #.#E# after # evaluations\nRead as: 1/2' "" --integrate -1 Pi/Pi 1/2
run 0 $'1.00000000000000\nError estimate #.#E# after # evaluations\nRead as: 1/(x^2)' "" --integrate 1 inf '1/x^2'

# The boxes' texts, each ending the command with 2; after a refused field's, which field, why
# and where, as the window's status line says it.
run 2 "" "quorvane: Syntax Error! Integrand: Unknown name 'q' at 1" --integrate 0 1 'q*x'
run 2 "" "quorvane: Syntax Error! Integrand: Missing ')' at 9" --integrate 0 1 'exp(-x^2'
run 2 "" "quorvane: Invalid upper integration limit. Upper limit: Missing operand after '*' at 3" --integrate 0 'Pi*' x
run 2 "" "quorvane: Invalid lower integration limit. Lower limit: Only the upper limit may be +infinity" \
  --integrate inf 1 x
run 2 "" "quorvane: Invalid upper integration limit. Upper limit: Only the lower limit may be -infinity" \
  --integrate 0 -inf x
run 2 "" "quorvane: 'Pi' is not a valid floating point value." --integrate Pi 1 x
run 2 "" "quorvane: Floating point division by zero." --integrate 0 1 '1/(x-x)'
run 2 "" "quorvane: Invalid floating point operation." --integrate 0 1 'sqrt(x-2)'
run 2 "" "quorvane: Floating point overflow." --integrate 0 1 'e^800'
# Bad input: empty fields, 10,000 characters, control characters.
run 2 "" "quorvane: '' is not a valid floating point value." --integrate "" 1 x
run 2 "" "quorvane: Invalid upper integration limit. Upper limit: Empty field" --integrate 0 "" x
run 2 "" "quorvane: Syntax Error! Integrand: Empty field" --integrate 0 1 ""
run 2 "" "quorvane: Syntax Error! Integrand: Text longer than 199 characters" --integrate 0 1 "$long_text"
run 2 "" "quorvane: Invalid upper integration limit. Upper limit: Text longer than 199 characters" \
  --integrate 0 "$long_text" x
run 2 "" "quorvane: '$long_text' is not a valid floating point value." --integrate "$long_text" 1 x
run 2 "" "quorvane: Syntax Error! Integrand: Unexpected character '^A' at 2" --integrate 0 1 $'x\001\e[31m'
run 2 "" "quorvane: '0^A^[[31m' is not a valid floating point value." --integrate $'0\001\e[31m' 1 x
# Bad arguments.
run 2 "" "quorvane: option '--integrate' requires three arguments: LOWER UPPER INTEGRAND"$'\n'"$usage_error" \
  --integrate 0 1
run 2 "" "quorvane: option '--integrate' requires three arguments: LOWER UPPER INTEGRAND"$'\n'"$usage_error" \
  --integrate
run 2 "" "quorvane: unrecognized option '--frobnicate'"$'\n'"$usage_error" --frobnicate
run 2 "" "quorvane: unexpected argument 'x^2'"$'\n'"$usage_error" x^2
run 2 "" "quorvane: option '--integrate' given twice"$'\n'"$usage_error" --integrate 0 1 x --integrate 0 1 x
run 2 "" "quorvane: option '--trace' goes only with '--integrate'"$'\n'"$usage_error" --trace

# --trace adds the compiler's lines of each formula and the half-line rule's lines.
env -u DISPLAY "$program" --integrate 0 1 x --trace >"$work/out" 2>&1 || failures=$((failures + 1))
if [ "$(grep -c '^kidx = ' "$work/out")" != 3 ] || [ "$(grep -c '^cidx = ' "$work/out")" != 3 ] ||
   [ "$(tail -3 "$work/out" | head -1)" != 0.50000000000000 ]; then
  echo "FAIL: --trace:" >&2
  cat "$work/out" >&2
  failures=$((failures + 1))
fi
env -u DISPLAY "$program" --trace --integrate 0 inf 'exp(-x)' >"$work/out" 2>&1
grep -q '^ehp = ' "$work/out" && grep -q '^xp = .*,  xm = ' "$work/out" ||
  { echo "FAIL: --trace without the half-line rule's lines" >&2; failures=$((failures + 1)); }

# In a comma locale both limits take the comma; the result and the estimate keep it.
if locale -a | grep -qix 'de_DE.utf8'; then
  LC_ALL=de_DE.UTF-8 run 0 $'1,00000000000000\nError estimate #,#E# after # evaluations\nRead as: x' "" \
    --integrate 0,5 1,5 x
  LC_ALL=de_DE.UTF-8 run 2 "" "quorvane: '0.5' is not a valid floating point value." --integrate 0.5 1 x
else
  echo "FAIL: the locale de_DE.UTF-8 is not enabled (scripts/install-deps.sh enables it)" >&2
  failures=$((failures + 1))
fi

# A reader that sleeps while the program writes into a pipe of one page, made not to wait, gets
# what a regular file gets: every trace line whole, in order, and the result lines after them.
slow_reader() {
  python3 -c '
import fcntl, os, subprocess, sys, time
read_end, write_end = os.pipe()
fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ
os.set_blocking(write_end, False)
program = subprocess.Popen(sys.argv[1:], stdout=write_end)
os.close(write_end)
time.sleep(1)
sys.stdout.buffer.write(b"".join(iter(lambda: os.read(read_end, 65536), b"")))
sys.exit(program.wait())' env -u DISPLAY "$program" "$@"
}
trace_line='^(kidx = [0-9]+, tidx = [0-9]+, nidx = [0-9]+, oidx = [0-9]+|cidx = [0-9]+, fstk = [0-9]+, fstkmax = [0-9]+|ehp = [-0-9.]+|em = [-0-9.]+|xp = [-0-9.]+,  xm = [-0-9.]+|)$'
for integral in "0 inf abs(sin(x))*exp(-x)" "0 1 q*x"; do
  read -ra texts <<<"$integral"
  env -u DISPLAY "$program" --integrate "${texts[@]}" >"$work/alone" 2>/dev/null
  env -u DISPLAY "$program" --integrate "${texts[@]}" --trace >"$work/file" 2>/dev/null
  slow_reader --integrate "${texts[@]}" --trace >"$work/slow" 2>/dev/null
  results=$(wc -l <"$work/alone")
  if ! cmp -s "$work/file" "$work/slow" || [ "$(tail -n "$results" "$work/slow")" != "$(cat "$work/alone")" ] ||
     head -n "-$results" "$work/slow" | grep -qvE "$trace_line" || [ "$(wc -l <"$work/slow")" -le "$results" ]; then
    echo "FAIL: --integrate $integral --trace to a slow reader: $(wc -l <"$work/slow") of $(wc -l <"$work/file") lines," \
         "$(head -n "-$results" "$work/slow" | grep -vE "$trace_line" | head -1)" >&2
    failures=$((failures + 1))
  fi
done

# When standard output takes nothing, whatever was asked ends with 3 and says why on standard
# error, in one line, and no signal ends the process: a full device, a closed descriptor, a file
# at the file-size limit (standard error a pipe, which the limit does not stop), a pipe whose
# reader has gone before the first write.
without_reader() {
  python3 -c '
import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
sys.exit(subprocess.run(sys.argv[1:], stdout=write_end).returncode % 256)' env -u DISPLAY "$program" "$@"
}
lost_output() {
  local way=$1
  shift
  case $way in
    full) env -u DISPLAY "$program" "$@" >/dev/full ;;
    closed) env -u DISPLAY "$program" "$@" >&- ;;
    limited) (ulimit -f 0; exec env -u DISPLAY "$program" "$@" >"$work/limited") 2>&1 | cat >&2
             return "${PIPESTATUS[0]}" ;;
    gone) without_reader "$@" ;;
  esac
}
#        way     | reason
reasons="full    | No space left on device
         closed  | Bad file descriptor
         limited | File too large
         gone    | Broken pipe"
for asked in "--integrate 0 1 x^2" "--integrate 0 inf exp(-x) --trace" "--integrate 0 1 q*x --trace" \
             "--batch" "--batch --json" "--version" "--help"; do
  read -ra arguments <<<"$asked"
  while IFS='|' read -r way reason; do
    way=${way// /}
    reason=${reason#"${reason%%[! ]*}"}
    lost_output "$way" "${arguments[@]}" <<<$'0\t1\tx^2' 2>"$work/err"
    status=$?
    expected="quorvane: cannot write standard output: $reason"
    [ "${arguments[3]:-}" = 'q*x' ] && expected="quorvane: Syntax Error! Integrand: Unknown name 'q' at 1"$'\n'"$expected"
    if [ $status != 3 ] || [ "$(cat "$work/err")" != "$expected" ]; then
      echo "FAIL: $asked, standard output $way: status $status, standard error: $(cat "$work/err")" >&2
      failures=$((failures + 1))
    fi
  done <<<"$reasons"
done
# A reader that goes after the first byte, while a batch still writes.
yes $'0\t1\tx^2' | head -n 20000 | env -u DISPLAY "$program" --batch 2>"$work/err" | head -c 1 >/dev/null
status=${PIPESTATUS[2]}
if [ "$status" != 3 ] || [ "$(cat "$work/err")" != "quorvane: cannot write standard output: Broken pipe" ]; then
  echo "FAIL: --batch | head -c 1: status $status, standard error: $(cat "$work/err")" >&2
  failures=$((failures + 1))
fi

# --batch: the table of lines in both forms, and the worst status of a run's lines.
python3 "$(dirname "$0")/batch_lines.py" "$program" || failures=$((failures + 1))
#     status | lines
worst="0     | 0\t1\tx^2\n-1\t1\tx
       1     | 0\t1\tx^2\n0\t1\t1/x\n0\t1\tx
       2     | 0\t1\t1/x\n0\t1\tq*x\n0\t1\tx^2
       2     | 0\t1\tx^2\n0\t1\n0\t1\tx^2
       2     | 0\t1\t1/x\nPi\t1\tx
       0     | "
while IFS='|' read -r status lines; do
  status=${status// /} lines=${lines# }
  printf %b "$lines" | env -u DISPLAY "$program" --batch >"$work/out" 2>"$work/err"
  got=$?
  if [ "$got" != "$status" ] || [ "$(wc -l <"$work/out")" != "$(printf %b "$lines" | grep -c '')" ] || [ -s "$work/err" ]; then
    echo "FAIL: --batch of '$lines': status $got, expected $status; $(wc -l <"$work/out") lines" >&2
    failures=$((failures + 1))
  fi
done <<<"$worst"
# Standard input that cannot be read: a message, and 2.
run 2 "" "quorvane: cannot read standard input: Bad file descriptor" --batch <&-
run 2 "" "quorvane: cannot read standard input: Is a directory" --batch --json </
# A program that sends a line and waits for its answer before it sends the next gets it.
python3 -c '
import select, subprocess, sys
batch = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
for line in (b"0\t1\tx^2\n", b"0\t1\tq*x\n", b"0\t1\n"):
    batch.stdin.write(line)
    batch.stdin.flush()
    if not select.select([batch.stdout], [], [], 10)[0] or not batch.stdout.readline().endswith(b"\n"):
        sys.exit("no answer to " + repr(line))
batch.stdin.close()
sys.exit(0 if batch.wait() == 2 else "status %d" % batch.returncode)' env -u DISPLAY "$program" --batch --json ||
  { echo "FAIL: --batch does not answer a line before the next" >&2; failures=$((failures + 1)); }
# In a comma locale the limits take the comma and the result keeps it; the value does not.
if locale -a | grep -qix 'de_DE.utf8'; then
  printf '0,5\t1,5\tx\n' | LC_ALL=de_DE.UTF-8 env -u DISPLAY "$program" --batch --json >"$work/out"
  python3 -c 'import json, sys; line = json.load(sys.stdin)
sys.exit(line["result"] != "1,00000000000000" or abs(line["value"] - 1) > 1e-15)' <"$work/out" ||
    { echo "FAIL: --batch in de_DE.UTF-8: $(cat "$work/out")" >&2; failures=$((failures + 1)); }
fi
# Options that go only with another, or not with it.
run 2 "" "quorvane: option '--trace' goes only with '--integrate'"$'\n'"$usage_error" --batch --trace
run 2 "" "quorvane: option '--json' goes only with '--batch'"$'\n'"$usage_error" --json
run 2 "" "quorvane: options '--batch' and '--integrate' exclude each other"$'\n'"$usage_error" \
  --batch --integrate 0 1 x

# --help and --version as GNU programs: on standard output, status 0, whatever else is given.
run 0 "quorvane 0.1a"$'\n'"Copyright (c) 2026 The Quorvane developers" "" --version
env -u DISPLAY "$program" --help >"$work/out" 2>"$work/err"
status=$?
if [ $status != 0 ] || ! head -1 "$work/out" | grep -q '^Usage: quorvane ' || [ -s "$work/err" ] ||
   ! grep -q -- '--integrate LOWER UPPER INTEGRAND' "$work/out" || ! grep -q -- '--batch' "$work/out" ||
   ! grep -q '3 standard output could not be written' "$work/out"; then
  echo "FAIL: --help (status $status)" >&2
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "command line: passed"
