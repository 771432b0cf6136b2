#!/usr/bin/env bash
# A test program of windows run by hand on a display, here this one as if it were a developer's,
# leaves the display's X resources as it found them, and passes on a display that starts afresh
# whenever its last client leaves as well.
#
# Usage (on a display of with_display.sh): display_left_alone_test.sh LAYOUT_TESTS
set -euo pipefail
program=$1

# From here on the display is the developer's, not the test program's own.
unset QUORVANE_OWN_DISPLAY
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t120\n*background:\tgrey80\n'
before=$(xprop -root RESOURCE_MANAGER)

"$program" --gtest_filter='Layout.EveryControlIsWhereTheLayoutPutsItTimesTheScale'

after=$(xprop -root RESOURCE_MANAGER)
if [ "$after" != "$before" ]; then
  echo "the display's resources were $before" >&2
  echo "and are now $after" >&2
  exit 1
fi
