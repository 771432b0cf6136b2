#!/usr/bin/env bash
# Takes the README's screenshots of the main window, the About box, the help viewer and the Plot
# window on a private display: ./docs/screenshots.sh BUILD_DIR
set -euo pipefail
if [ -z "${QUORVANE_SHOT_DISPLAY:-}" ]; then
  QUORVANE_SHOT_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
program="$(realpath "$1")/app/quorvane"  # before the cd: the build directory may be relative
cd "$(dirname "$0")"

# Saves the part of the screen that window covers.
shoot() {
  local window=$1 file=$2 x y width height
  eval "$(xdotool getwindowgeometry --shell "$window")"
  x=$X y=$Y width=$WIDTH height=$HEIGHT
  sleep 0.5
  import -window root -crop "${width}x${height}+${x}+${y}" +repage "$file"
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

xdotool key alt+h a
about=$(xdotool search --sync --onlyvisible --name '^About Quorvane$' | head -1)
shoot "$about" about-box.png
xdotool windowfocus --sync "$about" key Return

xdotool windowfocus --sync "$main" key F1
help=$(xdotool search --sync --onlyvisible --name '^Quorvane Help$' | head -1)
shoot "$help" help-viewer.png
xdotool windowfocus --sync "$help" key Escape
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 60 60 click 1 key ctrl+a
xdotool type --delay 20 "0"
xdotool key Tab ctrl+a
xdotool type --delay 20 "inf"
xdotool key Tab ctrl+a
xdotool type --delay 20 "sin(x)*exp(-x/4)"
xdotool key F2
plot=$(xdotool search --sync --onlyvisible --name '^Quorvane Plot$' | head -1)
shoot "$plot" plot-window.png
