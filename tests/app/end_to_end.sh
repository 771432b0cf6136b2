#!/usr/bin/env bash
# Installs the program into a temporary prefix, starts it on a private display and uses it as a
# person would: types the limits and the integrand, reads the result back through the
# clipboard, meets a message box and an error box, opens the About box and the help viewer, and
# leaves through File > Exit, which must end the program with exit code 0.
#
# Usage: end_to_end.sh BUILD_DIR
#        end_to_end.sh --installed PREFIX      (the program already installed there, e.g. /usr)
set -euo pipefail

# A display of its own, so that no other test's window takes the keyboard focus.
if [ -z "${QUORVANE_E2E_DISPLAY:-}" ]; then
  QUORVANE_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

if [ "$1" = --installed ]; then
  build_dir=
  prefix=$2
else
  build_dir=$1
  prefix=$(mktemp -d)
fi
program_pid=
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid"; fi
  if [ -n "$build_dir" ]; then rm -rf "$prefix"; fi
}
trap cleanup EXIT

# shellcheck source=tests/app/e2e_common.sh
source "$(dirname "$0")/e2e_common.sh"

[ -z "$build_dir" ] || cmake --install "$build_dir" --prefix "$prefix" >/dev/null
id=io.github.quorvane.Quorvane
for file in bin/quorvane share/quorvane/quorv.hlp share/applications/$id.desktop \
            share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
            share/icons/hicolor/64x64/apps/$id.png share/man/man1/quorvane.1.gz; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
grep -qx 'Exec=quorvane' "$prefix/share/applications/$id.desktop" || fail "desktop entry"

"$prefix/bin/quorvane" >/dev/null &
program_pid=$!
wait_for_window Quorvane
main=$(window_of Quorvane)
# The desktop entry's StartupWMClass must name the window's class (the second string of
# WM_CLASS), or docks show the window apart from its menu entry.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$id.desktop")
xprop -id "$main" WM_CLASS | grep -q ", \"$wm_class\"\$" || fail "window class is not '$wm_class'"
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
