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
  end_clipboard
  if [ -n "$build_dir" ]; then rm -rf "$prefix"; fi
}
trap cleanup EXIT

# shellcheck source=tests/app/e2e_common.sh
source "$(dirname "$0")/e2e_common.sh"

# Whether the result field's text is drawn in red: a pixel of full red and little green. Black
# text smoothed on white has red, green and blue alike.
result_is_red() {
  # shellcheck disable=SC2034  # what getwindowgeometry --shell sets
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "117x17+$((X + 42))+$((Y + 173))" -depth 8 txt:- >"$prefix/result.txt"
  grep -qiE '#FF[0-7][0-9A-F]{3}' "$prefix/result.txt"
}

# The width of the tooltip that hovering over the result field shows; fails when none appears.
tooltip_width() {
  local width
  # shellcheck disable=SC2086
  xdotool mousemove --window "$main" 100 150 sleep 0.2 mousemove --window "$main" $RESULT
  for _ in $(seq 30); do
    width=$(xwininfo -root -tree | awk '/\(has no name\): \(\)/ && $6 ~ /^[0-9]+x[0-9]+/ {
              split($6, size, "[x+]"); if (size[1] > 50) print size[1]}' | head -1)
    if [ -n "$width" ]; then
      xdotool mousemove --window "$main" 100 150
      echo "$width"
      return 0
    fi
    sleep 0.1
  done
  fail "no tooltip over the result field"
}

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
result_is_red && fail "the start-up result is drawn in red"
expect_result 0.33333333333333
click_field "$INTEGRAND"
xdotool key Return
expect_result 3.75000000000000

# Integrals and their outcome: the result text, drawn in the designed colour when the integral
# converged and in red when it did not, with a tooltip that tells which; a value that is no
# finite number ends in the error box, and the result with its colour stays. Walked in order, so
# each row follows one of another kind.
#        lower | upper     | integrand        | result            | outcome
outcomes="0      | 1         | x^2              | 0.33333333333333  | converged
          0      | 1         | 0*x              | 0.00000000000000  | unconverged
          0      | 1         | (-2)^0.5         | 0.00000000000000  | box
          -1     | 1         | sgn(x-0.3)       | -0.60000000000000 | converged
          0      | 1         | 1/x              | 709.50232939949100 | unconverged
          0      | 1         | 1/sqrt(x)        | 2.00000000000000  | converged
          0      | tan(1e19) | x                | 2.00000000000000  | box
          0      | 3         | 0*x              | 0.00000000000000  | unconverged
          1      | 2         | x^3              | 3.75000000000000  | converged"

widest_converged=0
narrowest_unconverged=100000
was_red=no
last_width=
while IFS='|' read -r lower upper integrand result outcome; do
  lower=${lower// /} upper=${upper// /} integrand=${integrand// /}  # no formula here has a blank
  result=${result// /} outcome=${outcome// /}
  replace_text "$LOWER" "$lower"
  replace_text "$UPPER" "$upper"
  replace_text "$INTEGRAND" "$integrand"
  xdotool key Return
  [ "$outcome" = box ] && dismiss_box
  expect_result "$result"
  click_field "$LOWER"  # the result field shows its own colours only when not selected
  sleep 0.2
  red=no
  result_is_red && red=yes
  case $outcome in
    converged) expected_red=no ;;
    unconverged) expected_red=yes ;;
    box) expected_red=$was_red ;;
  esac
  [ "$red" = "$expected_red" ] || fail "$integrand on [$lower, $upper]: red is $red"
  was_red=$red
  width=$(tooltip_width)
  case $outcome in
    converged) [ "$width" -gt "$widest_converged" ] && widest_converged=$width ;;
    unconverged) [ "$width" -lt "$narrowest_unconverged" ] && narrowest_unconverged=$width ;;
    box) [ "$width" = "$last_width" ] || fail "$integrand on [$lower, $upper]: tooltip changed" ;;
  esac
  last_width=$width
done <<<"$outcomes"
# "Did not converge: error estimate ..." is the longer text.
[ "$narrowest_unconverged" -gt "$widest_converged" ] ||
  fail "tooltips: unconverged $narrowest_unconverged px, converged $widest_converged px wide"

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

# After the message box the integrand field has the focus, the cursor where the compiler stopped.
replace_text "$LOWER" "1"
replace_text "$INTEGRAND" "2*q+x"
xdotool key Return
dismiss_box
xdotool windowfocus --sync "$main" type --delay 20 "1"
xdotool key ctrl+a ctrl+c
[ "$(clipboard)" = "2*1q+x" ] || fail "after the box the integrand field holds '$(clipboard)'"

# Edit > Copy Result with its key from a field; the history lists the integrals, Escape closes it.
replace_text "$INTEGRAND" "x^2"
xdotool key Return
expect_result 2.33333333333333
click_field "$INTEGRAND"
xdotool key ctrl+shift+c
[ "$(clipboard)" = 2.33333333333333 ] || fail "Ctrl+Shift+C copied '$(clipboard)'"
xdotool key ctrl+h
wait_for_window "Quorvane History"
xdotool windowfocus --sync "$(window_of "Quorvane History")" key Escape
wait_for_window "Quorvane History" gone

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

# With a comma as the user's decimal separator the start-up result shows one, and a limit takes
# it; Ctrl+Q ends the program.
if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  LC_ALL=de_DE.UTF-8 "$prefix/bin/quorvane" >/dev/null &
  program_pid=$!
  main=
  wait_for_window Quorvane
  main=$(window_of Quorvane)
  expect_result 0,33333333333333
  replace_text "$LOWER" "0,5"
  xdotool key Return
  expect_result 0,29166666666667
  xdotool windowfocus --sync "$main" key ctrl+q
  status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "exit code $status in the comma locale"
fi
# The command line needs no display; the version it gives is the manual page's and the metadata's.
out=$(env -u DISPLAY "$prefix/bin/quorvane" --integrate 0 1 'x^2') || fail "--integrate ended with $?"
# The estimate line's figures are the quadrature's.
[ "$(sed -n '1p;3p' <<<"$out")" = $'0.33333333333333\nRead as: x^2' ] &&
  [[ $(sed -n 2p <<<"$out") == "Error estimate "* ]] || fail "--integrate printed: $out"
status=0
env -u DISPLAY "$prefix/bin/quorvane" --integrate 0 1 'q*x' 2>"$prefix/err" || status=$?
[ "$status" = 2 ] && [ "$(cat "$prefix/err")" = "quorvane: Syntax Error! Integrand: Unknown name 'q' at 1" ] ||
  fail "--integrate with q*x: $status"
# A batch: a line for each line, the worst status; JSON that reads back; lost output ends with 3.
batch=$'0\t1\tx^2\n0\t1\n0\t1\tq*x\n'
status=0
printf %s "$batch" | env -u DISPLAY "$prefix/bin/quorvane" --batch >"$prefix/batch" || status=$?
[ "$status" = 2 ] && [ "$(cut -f 5,6 "$prefix/batch" | tr '\t' ' ')" = $'0.33333333333333 converged\n malformed\n refused' ] ||
  fail "--batch ended with $status: $(cat "$prefix/batch")"
status=0
printf %s "$batch" | env -u DISPLAY "$prefix/bin/quorvane" --batch --json >"$prefix/batch" || status=$?
[ "$status" = 2 ] && python3 -c '
import json, sys
lines = [json.loads(line) for line in sys.stdin]
sys.exit([line["status"] for line in lines] != ["converged", "malformed", "refused"] or
         lines[0]["result"] != "0.33333333333333" or lines[2]["message"] != "Syntax Error! Integrand: Unknown name \x27q\x27 at 1")' \
  <"$prefix/batch" || fail "--batch --json ended with $status: $(cat "$prefix/batch")"
status=0
env -u DISPLAY "$prefix/bin/quorvane" --integrate 0 1 'x^2' >/dev/full 2>"$prefix/err" || status=$?
[ "$status" = 3 ] && [ "$(cat "$prefix/err")" = "quorvane: cannot write standard output: No space left on device" ] ||
  fail "--integrate to /dev/full ended with $status: $(cat "$prefix/err")"
version=$(env -u DISPLAY "$prefix/bin/quorvane" --version | head -1)
[ "$version" = "quorvane 0.1a" ] || fail "--version: $version"
zcat "$prefix/share/man/man1/quorvane.1.gz" | head -1 | grep -qF '"Quorvane 0.1a"' || fail "the manual's version"
grep -qF '<release version="0.1a"' "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metadata's version"
echo "end-to-end: passed"
