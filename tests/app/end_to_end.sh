#!/usr/bin/env bash
# Installs the program into a temporary prefix, starts it on a private display and uses it as a
# person would: types the limits and the integrand, reads the result back through the
# clipboard, meets a message box and an error box, opens the About box and the help viewer, and
# leaves through File > Exit, which must end the program with exit code 0.
#
# Usage: end_to_end.sh BUILD_DIR
set -euo pipefail

# A display of its own, so that no other test's window takes the keyboard focus.
if [ -z "${QUORVANE_E2E_DISPLAY:-}" ]; then
  QUORVANE_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

build_dir=$1
prefix=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid"; fi
  rm -rf "$prefix"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The shown windows with this title other than the main window. xdotool matches titles without
# regard to case, and the boxes' caption "quorvane" differs from "Quorvane" only in case.
window_of() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${main:-none}" | head -1 || true
}

# Waits up to 5 s for a window with this title to appear (or, with "gone", to disappear).
wait_for_window() {
  local title=$1 state=${2:-shown} try
  for try in $(seq 50); do
    if [ -n "$(window_of "$title")" ]; then
      [ "$state" = shown ] && return 0
    else
      [ "$state" = gone ] && return 0
    fi
    sleep 0.1
  done
  fail "window '$title' not $state"
}

# Client-area coordinates of the fields (the menu bar is 19 pixels high).
LOWER="60 60"
UPPER="220 60"
INTEGRAND="60 117"
RESULT="60 181"

click_field() {
  # shellcheck disable=SC2086
  xdotool mousemove --window "$main" $1 click 1
}

# Copies the result field through the clipboard. A marker goes onto the clipboard first, and is
# known to be there before the copy, so that only the field's own copy ends the wait for it (up to
# 10 s: a loaded machine may be slow to pass the selection on).
NOT_COPIED="(nothing copied)"
clipboard() {
  xclip -o -selection clipboard 2>/dev/null || true
}
read_result() {
  local shown
  printf '%s' "$NOT_COPIED" | xclip -i -selection clipboard >/dev/null 2>&1
  for _ in $(seq 200); do
    [ "$(clipboard)" = "$NOT_COPIED" ] && break
    sleep 0.05
  done
  click_field "$RESULT"
  xdotool key ctrl+a ctrl+c
  for _ in $(seq 200); do
    shown=$(clipboard)
    [ -n "$shown" ] && [ "$shown" != "$NOT_COPIED" ] && break
    sleep 0.05
  done
  printf '%s\n' "$shown"
}

replace_text() {
  click_field "$1"
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
}

expect_result() {
  local shown
  shown=$(read_result)
  [ "$shown" = "$1" ] || fail "result field shows '$shown', expected '$1'"
}

# Dismisses the box captioned with the program's title by pressing Enter on its OK button.
dismiss_box() {
  wait_for_window quorvane
  xdotool windowfocus --sync "$(window_of quorvane)" key Return
  wait_for_window quorvane gone
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for file in bin/quorvane share/quorvane/quorv.hlp share/applications/quorvane.desktop \
            share/icons/hicolor/64x64/apps/quorvane.png share/pixmaps/quorvane.xpm; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
grep -qx 'Exec=quorvane' "$prefix/share/applications/quorvane.desktop" || fail "desktop entry"

"$prefix/bin/quorvane" >/dev/null &
program_pid=$!
wait_for_window Quorvane
main=$(window_of Quorvane)
xdotool windowfocus --sync "$main"

# The lower-limit field has the focus when the window first becomes active, and Tab walks the
# input fields; the start-up result stays until Enter is pressed.
xdotool key ctrl+a
xdotool type --delay 20 "1"
xdotool key Tab ctrl+a
xdotool type --delay 20 "2"
xdotool key Tab ctrl+a
xdotool type --delay 20 "x^3"
expect_result 0.33333333333333
click_field "$INTEGRAND"
xdotool key Return
expect_result 3.75000000000000

# An unknown variable: a message box; the result stays.
replace_text "$INTEGRAND" "q*x"
xdotool key Return
dismiss_box
expect_result 3.75000000000000

# A lower limit that is no plain number: the error box; the result stays.
replace_text "$INTEGRAND" "x^2"
replace_text "$LOWER" "Pi"
xdotool key Return
dismiss_box
expect_result 3.75000000000000

# Help > About, closed by Enter, twice.
for showing in 1 2; do
  xdotool windowfocus --sync "$main" key alt+h a
  wait_for_window "About Quorvane"
  xdotool windowfocus --sync "$(window_of "About Quorvane")" key Return
  wait_for_window "About Quorvane" gone
done

# F1 opens the help viewer at its contents; Escape closes it.
click_field "$INTEGRAND"
xdotool key F1
wait_for_window "Quorvane Help"
xdotool windowfocus --sync "$(window_of "Quorvane Help")" key Escape
wait_for_window "Quorvane Help" gone

# Back to a working command, then File > Exit.
replace_text "$LOWER" "0"
xdotool key Return
expect_result 2.66666666666667
xdotool windowfocus --sync "$main" key alt+f x
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "exit code $status"

# With a comma as the user's decimal separator the start-up result shows one.
if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  LC_ALL=de_DE.UTF-8 "$prefix/bin/quorvane" >/dev/null &
  program_pid=$!
  main=
  wait_for_window Quorvane
  main=$(window_of Quorvane)
  expect_result 0,33333333333333
  xdotool windowfocus --sync "$main" key alt+f x
  status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "exit code $status in the comma locale"
fi
echo "end-to-end: passed"
