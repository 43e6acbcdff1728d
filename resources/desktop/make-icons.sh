#!/usr/bin/env bash
# Renders the application icon's PNG sizes from com.qelvo.Pathwarden.svg, for menus that do not
# read SVG icons.
set -euo pipefail
cd "$(dirname "$0")"

for size in 48 256; do
    convert -background none -density 384 com.qelvo.Pathwarden.svg -resize "${size}x${size}" -depth 8 \
        -define png:exclude-chunks=date,time "com.qelvo.Pathwarden-${size}.png"
done
