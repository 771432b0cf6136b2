#!/usr/bin/env bash
# Checks that each given ELF file is built hardened: a position-independent executable with full
# RELRO, a non-executable stack, no segment both writable and executable, no text relocations,
# and stack protection. Prints one line per check; exits non-zero when any check fails.
set -uo pipefail

failures=0
check() {
  local what=$1 ok=$2
  if [ "$ok" = yes ]; then echo "ok      $what"; else echo "FAILED  $what"; failures=$((failures + 1)); fi
}
yes_if() { if "$@" >/dev/null 2>&1; then echo yes; else echo no; fi; }

for binary in "$@"; do
  echo "$binary:"
  header=$(readelf -hW "$binary")
  segments=$(readelf -lW "$binary")
  dynamic=$(readelf -dW "$binary")
  symbols=$(readelf -sW --dyn-syms "$binary")
  check "32-bit x86" "$(yes_if grep -qE 'Class:\s+ELF32' <<<"$header")"
  check "position-independent executable (PIE)" "$(yes_if grep -qE 'Type:\s+DYN' <<<"$header")"
  check "RELRO segment" "$(yes_if grep -q GNU_RELRO <<<"$segments")"
  check "bind now (full RELRO)" "$(yes_if grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic")"
  check "non-executable stack" "$(yes_if grep -qE 'GNU_STACK.* RW  ' <<<"$segments")"
  check "no segment writable and executable" "$(yes_if bash -c '! grep -qE " RWE " <<<"$0"' "$segments")"
  check "no text relocations" "$(yes_if bash -c '! grep -q TEXTREL <<<"$0"' "$dynamic")"
  check "stack protector" "$(yes_if grep -q __stack_chk_fail <<<"$symbols")"
done
exit $((failures > 0))
