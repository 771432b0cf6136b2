#!/usr/bin/env bash
# Takes the README's screenshots of the main window, a converged and an unconverged result with
# their tooltips, the tooltip with the integrand as read, the About box, the help viewer, the
# History window, the Plot window and the main window at 192 dpi on a private display:
# ./docs/screenshots.sh BUILD_DIR
set -euo pipefail
if [ -z "${QUORVANE_SHOT_DISPLAY:-}" ]; then
  # -noreset: the server keeps the root window's resources set below when no client is connected
  QUORVANE_SHOT_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi
program="$(realpath "$1")/app/quorvane"
cd "$(dirname "$0")"

# Saves the part of the screen that window covers.
shoot() {
  local window=$1 file=$2 x y width height
  eval "$(xdotool getwindowgeometry --shell "$window")"
  x=$X y=$Y width=$WIDTH height=$HEIGHT
  sleep 0.5
  import -window root -crop "${width}x${height}+${x}+${y}" +repage "$file"
}

# Types the three fields from the lower limit on and presses Enter.
evaluate() {
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" 60 60 click 1 key ctrl+a
  xdotool type --delay 20 -- "$1"
  xdotool key Tab ctrl+a
  xdotool type --delay 20 -- "$2"
  xdotool key Tab ctrl+a
  xdotool type --delay 20 -- "$3"
  xdotool key Return
}

# Saves the main window with the tooltip that hovering over the result field shows: the part of
# the screen that both cover.
shoot_result_tooltip() {
  local file=$1 tip left top right bottom
  xdotool mousemove --window "$main" 100 150 sleep 0.2 mousemove --window "$main" 62 182
  for _ in $(seq 30); do
    tip=$(xwininfo -root -tree | awk '/\(has no name\): \(\)/ && $6 ~ /^[0-9]+x[0-9]+\+/ {
            split($6, g, "[x+]"); if (g[1] > 50) print g[1], g[2], g[3], g[4]}' | head -1)
    [ -n "$tip" ] && break
    sleep 0.1
  done
  [ -n "$tip" ] || { echo "no tooltip" >&2; exit 1; }
  read -r tip_width tip_height tip_x tip_y <<<"$tip"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  left=$X top=$Y right=$((X + WIDTH)) bottom=$((Y + HEIGHT))
  [ $((tip_x + tip_width)) -gt "$right" ] && right=$((tip_x + tip_width + 4))
  [ $((tip_y + tip_height)) -gt "$bottom" ] && bottom=$((tip_y + tip_height + 4))
  import -window root -crop "$((right - left))x$((bottom - top))+${left}+${top}" +repage "$file"
  xdotool mousemove --window "$main" 100 150
}

"$program" >/dev/null &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
main=$(xdotool search --sync --onlyvisible --name '^Quorvane$' | head -1)
xdotool windowfocus --sync "$main"
xdotool key ctrl+a
xdotool type --delay 20 "0"
xdotool key Tab ctrl+a
xdotool type --delay 20 "Pi"
xdotool key Tab ctrl+a
xdotool type --delay 20 "sin(x)^2"
xdotool key Return
shoot "$main" main-window.png

evaluate 0 1 "x^2"
sleep 0.3
shoot_result_tooltip result-converged.png
evaluate 0 3 "1/sqrt(3-x)"
sleep 0.3
shoot_result_tooltip result-not-converged.png

evaluate -10 10 "exp(-x^2)"
sleep 0.3
shoot_result_tooltip read-as-tooltip.png

xdotool key ctrl+h
history=$(xdotool search --sync --onlyvisible --name '^Quorvane History$' | head -1)
shoot "$history" history-window.png
xdotool windowfocus --sync "$history" key Escape

xdotool windowfocus --sync "$main" key alt+h a
about=$(xdotool search --sync --onlyvisible --name '^About Quorvane$' | head -1)
shoot "$about" about-box.png
xdotool windowfocus --sync "$about" key Return

xdotool windowfocus --sync "$main" key F1
help=$(xdotool search --sync --onlyvisible --name '^Quorvane Help$' | head -1)
shoot "$help" help-viewer.png
xdotool windowfocus --sync "$help" key Escape
evaluate 0 inf "sin(x)*exp(-x/4)"
xdotool key F2
plot=$(xdotool search --sync --onlyvisible --name '^Quorvane Plot$' | head -1)
shoot "$plot" plot-window.png
xdotool windowfocus --sync "$plot" key Escape
kill $pid
wait $pid || true  # its windows gone before the next program's are looked for

# The display of a high-density screen: the window at twice its designed size.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
"$program" >/dev/null &
pid=$!
main=$(xdotool search --sync --onlyvisible --name '^Quorvane$' | head -1)
xdotool windowfocus --sync "$main"
shoot "$main" main-window-192dpi.png
