#!/usr/bin/env bash
# The Evaluate command maps and protects memory at most twice (the code page's writable view
# mapped and unmapped), however many formulas it compiles and however it ends: the probe's
# commands run under strace, which lists every mapping and protection system call of its main
# thread between each command's two markers.
#
# Usage: command_syscalls_test.sh PROBE
set -euo pipefail

probe=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
strace -qq -o "$log" -e trace=mmap,mmap2,munmap,mprotect,pkey_mprotect,mremap,remap_file_pages,write "$probe" >/dev/null
awk '
  /write\(-1, "command begins"/ { inside = 1; calls = 0; listed = ""; next }
  /write\(-1, "command ends"/ {
    ++commands
    if (calls > 2) { printf "command %d: %d mapping or protection calls:\n%s", commands, calls, listed; failed = 1 }
    if (calls > most) most = calls
    inside = 0; next
  }
  inside && /^(mmap|mmap2|munmap|mprotect|pkey_mprotect|mremap|remap_file_pages)\(/ { ++calls; listed = listed $0 "\n" }
  END {
    if (commands != 9) { printf "saw %d commands of the probe'\''s 9\n", commands; exit 1 }
    printf "%d commands, at most %d mapping or protection calls each\n", commands, most
    exit failed
  }
' "$log"
