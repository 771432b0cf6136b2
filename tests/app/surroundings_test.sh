#!/usr/bin/env bash
# The installed program in the surroundings that a careless user or an attacker gives it. With
# standard output closed, a pipe that nobody reads, a pipe whose reader has gone, /dev/full, a
# regular file or one at the file-size limit, 500 commands leave the window answering: an
# Evaluate still shows its result and File > Exit ends with 0 (the regular file holds every trace
# line, the limited one what fits). Error boxes that quote control characters fit the screen,
# their OK button in reach. Hostile preference files of the toolkit neither stop the start nor
# change. Start-up, an Evaluate, F1, About and Exit write no file (watched with strace).
#
# Usage: surroundings_test.sh BUILD_DIR
set -euo pipefail

if [ -z "${QUORVANE_E2E_DISPLAY:-}" ]; then
  QUORVANE_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

build_dir=$1
work=$(mktemp -d)
program=$work/prefix/bin/quorvane
program_pid=
reader_pid=
cleanup() {
  for pid in "$program_pid" "$reader_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  done
  end_clipboard
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/app/e2e_common.sh
source "$(dirname "$0")/e2e_common.sh"

SCREEN_WIDTH=1024
SCREEN_HEIGHT=768
COMMANDS=500

# The program has been started in the background: wait for its window.
find_main_window() {
  main=
  wait_for_window Quorvane
  main=$(window_of Quorvane)
  xdotool windowfocus --sync "$main"
}

# File > Exit must end the program with exit code 0.
exit_program() {
  xdotool windowfocus --sync "$main" key alt+f x
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "$1: exit code $status"
}

# COMMANDS presses of Enter, then a new integrand: the window must still answer.
run_commands() {
  click_field "$INTEGRAND"
  xdotool key --repeat "$COMMANDS" --delay 1 Return
  if ! { replace_text "$INTEGRAND" "x^3" && xdotool key Return; } 2>/dev/null; then
    fail "$1: the window is gone after $COMMANDS commands"
  fi
  local shown
  shown=$(read_result)
  [ "$shown" = 0.25000000000000 ] || fail "$1: after $COMMANDS commands the result field shows '$shown'"
}

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

# Standard output closed: the display's connection must not take descriptor 1.
"$program" >&- &
program_pid=$!
find_main_window
run_commands "standard output closed"
exit_program "standard output closed"

# A pipe that nobody reads, and one whose reader reads a byte and leaves.
mkfifo "$work/unread" "$work/abandoned"
sleep 600 <"$work/unread" &
reader_pid=$!
"$program" >"$work/unread" &
program_pid=$!
find_main_window
run_commands "a pipe never read"
exit_program "a pipe never read"
kill "$reader_pid"
wait "$reader_pid" 2>/dev/null || true

head -c 1 <"$work/abandoned" >/dev/null &
reader_pid=$!
"$program" >"$work/abandoned" &
program_pid=$!
find_main_window
run_commands "a pipe whose reader exits"
kill -0 "$reader_pid" 2>/dev/null && fail "the reader of the pipe is still there"
exit_program "a pipe whose reader exits"
reader_pid=

"$program" >/dev/full &
program_pid=$!
find_main_window
run_commands "/dev/full"
exit_program "/dev/full"

# A regular file gets every trace line: two per compilation, three compilations per command
# (the one at start-up, the COMMANDS, the last one).
"$program" >"$work/trace" &
program_pid=$!
find_main_window
run_commands "a regular file"
exit_program "a regular file"
compilations=$((3 * (COMMANDS + 2)))
[ "$(grep -c '^kidx = 1, tidx = 0, nidx = ., oidx = .$' "$work/trace")" -eq "$compilations" ] \
  || fail "the trace file lacks first lines"
[ "$(grep -c '^cidx = [0-9]*, fstk = 0, fstkmax = [12]$' "$work/trace")" -eq "$compilations" ] \
  || fail "the trace file lacks second lines"
[ "$(wc -l <"$work/trace")" -eq $((2 * compilations)) ] || fail "the trace file holds other lines"

# A file-size limit of one block: the trace lines beyond it are lost, without SIGXFSZ.
(ulimit -f 1 && exec "$program" >"$work/limited") &
program_pid=$!
find_main_window
run_commands "a file-size limit"
exit_program "a file-size limit"
[ "$(stat -c %s "$work/limited")" -eq 1024 ] || fail "the size-limited trace file is not full"

# Lower limits of control characters, pasted: the error box that quotes them fits the screen and
# its OK button takes a click.
"$program" >/dev/null &
program_pid=$!
find_main_window
for text in "100 \001" "2000 \177" "32767 \001"; do
  read -r count character <<<"$text"
  put_on_clipboard "$(printf "%${count}s" "" | tr " " "$character")"
  click_field "$LOWER"
  xdotool key ctrl+a ctrl+v Return
  wait_for_window quorvane
  box=$(window_of quorvane)
  eval "$(xdotool getwindowgeometry --shell "$box")"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le $SCREEN_WIDTH ] \
    && [ $((Y + HEIGHT)) -le $SCREEN_HEIGHT ] \
    || fail "the box for $count characters ${character} is ${WIDTH}x${HEIGHT} at $X,$Y"
  # The OK button: centred, 12 pixels above the bottom edge, 23 high.
  xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 12 - 11)) click 1
  wait_for_window quorvane gone
done
exit_program "control characters"

# Hostile preference files of the toolkit in the home directory: a group line without "./" (on
# which FLTK's own reader crashes), "+" continuation lines (after which it saves the file), binary
# garbage, a huge sparse file, a FIFO (whose opening waits for ever), each as the options file
# and as the printing one. The program starts, ends with 0, leaves the files as they were, and
# opens them only as its own reader does, without waiting; FLTK's reader never opens them.
prefs_home=$work/prefs-home
prefs_dir=$prefs_home/.fltk/fltk.org
mkdir -p "$prefs_dir"
file_state() {
  local file
  for file in "$prefs_dir"/*; do
    if [ -f "$file" ]; then
      stat -c '%n %F %s %Y' "$file"
      sha256sum <"$file"
    else
      stat -c '%n %F' "$file"
    fi
  done
}
for hostile in group continuation garbage huge fifo; do
  rm -rf "${prefs_dir:?}"/*
  for name in fltk printers; do
    prefs=$prefs_dir/$name.prefs
    case $hostile in
      group)        printf '; FLTK preferences\n;\n;\n[options]\nArrowFocus:1\n' >"$prefs" ;;
      continuation) printf '[./options]\nArrowFocus:1\n+%s\n' "$(printf '%3000s' '' | tr ' ' x)" >"$prefs" ;;
      garbage)      head -c 20000 /dev/urandom >"$prefs" ;;
      huge)         printf '[./options]\nArrowFocus:1\n' >"$prefs" && truncate -s 64M "$prefs" ;;
      fifo)         mkfifo "$prefs" ;;
    esac
  done
  before=$(file_state)
  HOME=$prefs_home strace -f -qq -o "$work/prefs-calls" -e trace=open,openat "$program" >/dev/null &
  program_pid=$!
  find_main_window
  exit_program "preference files: $hostile"
  [ "$(file_state)" = "$before" ] || fail "preference files: $hostile: changed"
  opened=$(grep -F "$prefs_dir/" "$work/prefs-calls" | grep -v 'fltk\.prefs", O_RDONLY|O_NOCTTY|O_NONBLOCK' || true)
  [ -z "$opened" ] || fail "preference files: $hostile: opened by the toolkit's reader: $opened"
done

# No file written: start-up, an Evaluate, F1, Help > About, File > Exit, with a home directory
# of its own (the toolkit would create its preferences there) and every file call watched.
mkdir "$work/home"
HOME=$work/home strace -f -qq -y -o "$work/calls" -e trace=%file,%desc "$program" >/dev/null &
program_pid=$!
find_main_window
click_field "$INTEGRAND"
xdotool key Return
xdotool key F1
wait_for_window "Quorvane Help"
help=$(window_of "Quorvane Help")
xdotool windowfocus --sync "$help" key Tab Tab Escape
wait_for_window "Quorvane Help" gone
xdotool windowfocus --sync "$main" key alt+h a
wait_for_window "About Quorvane"
xdotool windowfocus --sync "$(window_of "About Quorvane")" key Return
wait_for_window "About Quorvane" gone
exit_program "under strace"
# Opening standard output anew without waiting (the trace) is the one open for writing.
written=$(grep -E '(open|openat|creat)\(' "$work/calls" | grep -E 'O_(WRONLY|RDWR|CREAT|TRUNC)' \
  | grep -v '"/proc/self/fd/1"' | grep -v '= -1 ' || true)
changed=$(grep -E '^[0-9]+ +(mkdir|mkdirat|rmdir|unlink|unlinkat|rename|renameat|renameat2|f?chmod|fchmodat|[fl]?chown(32)?|fchownat|f?truncate(64)?|link|linkat|symlink|symlinkat|utimes|utimensat(_time64)?)\(' \
  "$work/calls" | grep -v '= -1 ' || true)
[ -z "$written$changed" ] || fail "files written: $written $changed"
# The help viewer, the About box and Exit leave the toolkit's preference files to the program's
# reader too; FLTK's own reads only the system's printing preferences, at load.
prefs_read=$(grep -E '\.prefs"' "$work/calls" | grep -v 'fltk\.prefs", O_RDONLY|O_NOCTTY|O_NONBLOCK' \
  | grep -v '"/etc/fltk/fltk.org/printers.prefs", O_RDONLY' || true)
[ -z "$prefs_read" ] || fail "preference files opened by the toolkit's reader: $prefs_read"
[ -z "$(ls -A "$work/home")" ] || fail "files in the home directory: $(ls -A "$work/home")"
echo "surroundings: passed"
