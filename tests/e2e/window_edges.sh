#!/usr/bin/env bash
# The main window under openbox with trayer along the bottom, then along the top: it opens beside
# the tray icon, against the panel and wholly on the screen (below the panel when it is at the
# top), and the close button openbox draws on it anyway hides it, as Ctrl+W does.
# Usage: window_edges.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
require_tools openbox xprop xwininfo
e2e_setup "$1" no-tray
openbox --sm-disable >/dev/null 2>&1 &
e2e_pids+=($!)
wait_for 100 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
eval "$(xdotool getdisplaygeometry --shell)"
screen_width=$WIDTH
screen_height=$HEIGHT

# The tray icon: a small window of the program's that lies within the panel's strip.
icon_in_strip()
{
    local top=$1 bottom=$2 window X Y WIDTH HEIGHT SCREEN
    for window in $(xdotool search --onlyvisible --class pathwarden 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" || continue
        if [ "$WIDTH" -le 64 ] && [ "$Y" -ge "$top" ] && [ $((Y + HEIGHT)) -le "$bottom" ]; then
            echo "$X $Y $WIDTH $HEIGHT"
            return 0
        fi
    done
    return 1
}

# Sets FL FT FR FB to the main window's frame (openbox's decorations included).
frame_of_main()
{
    local window X Y WIDTH HEIGHT extents info
    window=$(main_window)
    # xwininfo, not xdotool, whose place of a reparented window counts the frame twice.
    info=$(xwininfo -id "$window")
    X=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
    WIDTH=$(awk '/Width:/ { print $NF }' <<<"$info")
    HEIGHT=$(awk '/Height:/ { print $NF }' <<<"$info")
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r left right top bottom <<<"$extents"
    FL=$((X - left)) FT=$((Y - top)) FR=$((X + WIDTH + right)) FB=$((Y + HEIGHT + bottom))
    FTOP=$top
}

# Starts trayer on edge $1, then the program, and waits for its icon in the panel.
start_with_tray_at()
{
    edge=$1
    trayer --edge "$edge" --align right --widthtype request --height "$PanelHeight" >/dev/null 2>&1 &
    tray_pid=$!
    e2e_pids+=("$tray_pid")
    if [ "$edge" = bottom ]; then
        strip_top=$((screen_height - PanelHeight)) strip_bottom=$screen_height
    else
        strip_top=0 strip_bottom=$PanelHeight
    fi
    launch_program
    wait_for 100 icon_in_strip "$strip_top" "$strip_bottom" || fail "no tray icon in the $edge panel"
}

# Ends the program (SIGTERM) and the tray.
end_program_and_tray()
{
    kill -TERM "$program_pid"
    wait_for 100 program_ended || fail "the program did not end"
    kill "$tray_pid"
    wait "$tray_pid" 2>/dev/null || true
}

# Clicks the icon and checks where the window opens.
opens_beside_the_icon()
{
    local IX IY IW IH
    read -r IX IY IW IH <<<"$(icon_in_strip "$strip_top" "$strip_bottom")"
    xdotool mousemove $((IX + IW / 2)) $((IY + IH / 2)) click 1
    wait_for 50 main_window || fail "a click on the icon did not show the window"
    # Placed again once framed: wait until the frame holds still where it belongs.
    local placed=
    for _ in $(seq 50); do
        frame_of_main
        if [ "$FL" -ge 0 ] && [ "$FR" -le "$screen_width" ] && [ "$FT" -ge 0 ] && [ "$FB" -le "$screen_height" ]; then
            if [ "$edge" = bottom ] && [ "$FB" -le "$strip_top" ] && [ "$FB" -ge $((strip_top - 4)) ]; then placed=1; break; fi
            if [ "$edge" = top ] && [ "$FT" -ge "$strip_bottom" ] && [ "$FT" -le $((strip_bottom + 4)) ]; then placed=1; break; fi
        fi
        sleep 0.1
    done
    mkdir -p "$work/shots"
    import -window root "$work/shots/window-$edge-panel.png"
    [ -n "$placed" ] || fail "the frame $FL,$FT-$FR,$FB is not against the $edge panel wholly on the ${screen_width}x$screen_height screen"
    # Beside the icon: its right end is over the icon's column (the icon is at the right).
    [ "$FR" -ge $((IX + IW / 2)) ] || fail "the frame ends at x=$FR, left of the icon at x=$IX"
}

close_button_hides()
{
    frame_of_main
    # openbox's close button is the rightmost of its title bar.
    xdotool mousemove $((FR - 12)) $((FT + FTOP / 2)) click 1
    wait_for 50 eval '! main_window' || fail "the close button did not hide the window"
    kill -0 "$program_pid" || fail "the program ended"
    # And it comes back with the next click on the icon.
    local IX IY IW IH
    read -r IX IY IW IH <<<"$(icon_in_strip "$strip_top" "$strip_bottom")"
    sleep 0.5 # past the double-click interval of the tray
    xdotool mousemove $((IX + IW / 2)) $((IY + IH / 2)) click 1
    wait_for 50 main_window || fail "the window did not come back"
}

start_with_tray_at bottom
run_scenario "with trayer at the bottom the window opens above its icon" 30 opens_beside_the_icon
run_scenario "openbox's close button hides the window" 30 close_button_hides
end_program_and_tray
start_with_tray_at top
run_scenario "with trayer at the top the window drops below the panel" 30 opens_beside_the_icon
e2e_finish
