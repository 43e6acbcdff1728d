#!/usr/bin/env bash
# Draws the three tray icons (24 x 36 pixels, shown at 12 x 18 points): a shield with an open
# eye, dark for light panels, light for dark panels, and a mid grey one (about 3.8:1 against dark
# and light panels alike) while not watching. The watching ones have
# an edge of the other shade, so it stays readable whatever the panel's colour. Then the square
# copies that the hicolor theme installs under the icons' names.
set -euo pipefail
cd "$(dirname "$0")"

draw() { # colour, edge colour, eye colour, output
    convert -size 24x36 xc:none \
        -fill "$1" -stroke "$2" -strokewidth 2 \
        -draw "path 'M 3,5.5 L 12,2 L 21,5.5 L 21,17 Q 21,27.5 12,34 Q 3,27.5 3,17 Z'" \
        -stroke none -fill "$3" -draw "ellipse 12,16 6.5,4.2 0,360" \
        -fill "$1" -draw "circle 12,16 12,18.6" \
        -define png:exclude-chunks=date,time "$4"
}

draw '#202020' '#f4f4f4' '#ffffff' app_icon.png
draw '#f4f4f4' '#202020' '#202020' inv_app_icon.png
draw '#7c7c7c' '#7c7c7c' '#f4f4f4' dimmed_app_icon.png

square() { # tall image, icon name
    for size in 16 22 24 32 48; do
        mkdir -p "hicolor/${size}x${size}/status"
        convert "$1" -trim +repage -resize "${size}x${size}" -background none -gravity center -extent "${size}x${size}" \
            -define png:exclude-chunks=date,time "hicolor/${size}x${size}/status/$2.png"
    done
}

square app_icon.png com.qelvo.Pathwarden-watching
square inv_app_icon.png com.qelvo.Pathwarden-watching-on-dark
square dimmed_app_icon.png com.qelvo.Pathwarden-stopped
