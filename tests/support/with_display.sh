#!/usr/bin/env bash
# Runs a command on an X display of its own: a private Xvfb server, 1024x768 in 24 bits, that
# only clients holding its cookie may use. The server picks a free display number itself
# (-displayfd), so test programs run in parallel neither share a display, where one program's
# windows take the keyboard focus and the events of another's, nor race for a number.
#
# Usage: with_display.sh [--resetting] [--screen WxH] COMMAND [ARGUMENT...]
#   (the command's exit code is returned)
#   --resetting   a server that starts afresh whenever its last client leaves, as some desktops'
#                 do, for the tests that a program keeps to such a display too
#   --screen WxH  a screen of that size instead of 1024x768
set -euo pipefail

reset_options=(-noreset)
screen=1024x768
while [ $# -gt 0 ]; do
  case $1 in
    --resetting) reset_options=(); shift ;;
    --screen)    screen=$2; shift 2 ;;
    *)           break ;;
  esac
done

dir=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    # A server on a loaded machine has been seen to sit on SIGTERM: it gets five seconds, then
    # SIGKILL, so that a passed test never waits for its timeout.
    kill "$server" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

# The server takes every cookie of its authority file whatever display the entry names.
cookie=$(mcookie)
: >"$dir/server"
: >"$dir/client"
: >"$dir/display"
xauth -q -f "$dir/server" add :0 . "$cookie"
# -noreset: by default the server starts afresh whenever its last client leaves, and refuses
# connections while it does, so that a program started just as a probe of the test disconnects
# could not open the display (and the display's resources are gone).
Xvfb -displayfd 3 -auth "$dir/server" "${reset_options[@]}" -nolisten tcp -screen 0 "${screen}x24" \
  3>"$dir/display" 2>"$dir/server.log" &
server=$!

# The number arrives as one line once the server accepts connections; a loaded machine may take
# seconds to start it.
display=
for _ in $(seq 600); do
  if read -r display <"$dir/display"; then break; fi
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "with_display.sh: Xvfb did not start" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
xauth -q -f "$dir/client" add ":$display" . "$cookie"

status=0
# QUORVANE_OWN_DISPLAY tells the test programs that the display is theirs (own_display.cpp).
DISPLAY=":$display" XAUTHORITY="$dir/client" QUORVANE_OWN_DISPLAY=":$display" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  kill -0 "$server" 2>/dev/null || echo "with_display.sh: the Xvfb server of :$display ended early" >&2
  cat "$dir/server.log" >&2
fi
exit "$status"
