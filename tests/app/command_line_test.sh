#!/usr/bin/env bash
# The command line, as a script uses it, without a display: what --integrate prints and the
# status it ends with for results, refusals, faults and bad arguments; --help and --version as
# GNU programs give them; a comma locale. Each case is run with DISPLAY unset.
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

# Results: converged 0, not converged 1, the integrand as the compiler read it. The value of an
# integral that did not converge is the quadrature's too.
run 0 $'0.33333333333333\nError estimate #.#E# after # evaluations\nRead as: x^2' "" --integrate 0 1 'x^2'
run 0 $'1.46265174590718\nError estimate #.#E# after # evaluations\nRead as: exp((-x)^2)' "" \
  --integrate 0 1 'exp(-x^2)'
run 1 $'~[0-9]\\.[0-9]{14}\nDid not converge: error estimate #\\.#E# after # evaluations\nSingular at the upper limit: x cannot come closer to 1 than 1\\.1E-16\nRead as: 1/sqrt\\(1-x\\)' "" \
  --integrate 0 1 '1/sqrt(1-x)'
run 0 $'1.00000000000000\nError estimate #.#E# after # evaluations\nRead as: 1/2' "" --integrate -1 Pi/Pi 1/2
run 0 $'1.00000000000000\nError estimate #.#E# after # evaluations\nRead as: 1/(x^2)' "" --integrate 1 inf '1/x^2'

# The boxes' texts, each ending the command with 2.
run 2 "" "quorvane: Syntax Error!" --integrate 0 1 'q*x'
run 2 "" "quorvane: Invalid upper integration limit." --integrate 0 'Pi*' x
run 2 "" "quorvane: Invalid lower integration limit." --integrate inf 1 x
run 2 "" "quorvane: 'Pi' is not a valid floating point value." --integrate Pi 1 x
run 2 "" "quorvane: Floating point division by zero." --integrate 0 1 '1/(x-x)'
run 2 "" "quorvane: Invalid floating point operation." --integrate 0 1 'sqrt(x-2)'
run 2 "" "quorvane: Floating point overflow." --integrate 0 1 'e^800'
# Bad input: empty fields, 10,000 characters, control characters.
run 2 "" "quorvane: '' is not a valid floating point value." --integrate "" 1 x
run 2 "" "quorvane: Invalid upper integration limit." --integrate 0 "" x
run 2 "" "quorvane: Syntax Error!" --integrate 0 1 ""
run 2 "" "quorvane: Syntax Error!" --integrate 0 1 "$long_text"
run 2 "" "quorvane: Invalid upper integration limit." --integrate 0 "$long_text" x
run 2 "" "quorvane: '$long_text' is not a valid floating point value." --integrate "$long_text" 1 x
run 2 "" "quorvane: Syntax Error!" --integrate 0 1 $'x\001\e[31m'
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

# --help and --version as GNU programs: on standard output, status 0, whatever else is given.
run 0 "quorvane 0.1a"$'\n'"Copyright (c) 2026 The Quorvane developers" "" --version
env -u DISPLAY "$program" --help >"$work/out" 2>"$work/err"
status=$?
if [ $status != 0 ] || ! head -1 "$work/out" | grep -q '^Usage: quorvane ' || [ -s "$work/err" ] ||
   ! grep -q -- '--integrate LOWER UPPER INTEGRAND' "$work/out"; then
  echo "FAIL: --help (status $status)" >&2
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "command line: passed"
