#!/usr/bin/env bash
# Renders the scalable icon at the fixed sizes of the hicolor theme (needs rsvg-convert, from
# librsvg2-bin). Run again after a change to quorvane.svg and commit the pictures.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quorvane.svg -o "quorvane-$size.png"
done
