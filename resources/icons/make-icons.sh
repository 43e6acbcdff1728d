#!/usr/bin/env bash
# Draws the three tray icons (24 x 36 pixels, shown at 12 x 18 points): a shield with an open
# eye, dark for light panels, light for dark panels, and a faded one while not watching.
set -euo pipefail
cd "$(dirname "$0")"

draw() { # colour, eye colour, output
    convert -size 24x36 xc:none \
        -fill "$1" -stroke none \
        -draw "path 'M 2,5 L 12,1 L 22,5 L 22,17 Q 22,28 12,35 Q 2,28 2,17 Z'" \
        -fill "$2" -draw "ellipse 12,16 7,4.5 0,360" \
        -fill "$1" -draw "circle 12,16 12,19" \
        -define png:exclude-chunks=date,time "$3"
}

draw '#202020' '#ffffff' app_icon.png
draw '#f4f4f4' '#202020' inv_app_icon.png
draw '#20202070' '#ffffff70' dimmed_app_icon.png
