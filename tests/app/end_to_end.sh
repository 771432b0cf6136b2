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

# shellcheck source=tests/app/e2e_common.sh
source "$(dirname "$0")/e2e_common.sh"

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
