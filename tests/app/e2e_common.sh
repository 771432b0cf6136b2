# Shell helpers of the tests that drive the installed program on their private display.
# Sourced after "main" may be set to the main window's id.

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
  # A program that no longer answers would keep xclip waiting for the clipboard.
  timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}
# Puts the text on the clipboard and waits until it is there. The xclip that holds it runs as a
# job of this script, which ends it (end_clipboard, from the script's cleanup): xclip's own
# background process would outlive the script, holding its output open while the display lives.
clipboard_pid=
put_on_clipboard() {
  end_clipboard
  printf '%s' "$1" | xclip -quiet -i -selection clipboard >/dev/null 2>&1 &
  clipboard_pid=$!
  for _ in $(seq 200); do
    [ "$(clipboard)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "the clipboard does not take the text"
}
end_clipboard() {
  if [ -n "$clipboard_pid" ]; then kill "$clipboard_pid" 2>/dev/null || true; fi
  clipboard_pid=
}

read_result() {
  local shown
  put_on_clipboard "$NOT_COPIED"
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
  xdotool type --delay 20 -- "$2"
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
