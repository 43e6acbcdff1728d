#!/usr/bin/env bash
# Boxes that appear on their own never take the keyboard: under openbox, with trayer as the tray,
# a Display Alert box and the Launch App error box raised by a file event appear on top while the
# user types into another window; every key typed arrives there, the box stays up until it is
# clicked, and once clicked it has the keyboard and Return answers it. A storm of alerts offers
# "Skip the Remaining Alerts" on the box itself, and Tab and Return reach it.
# Usage: alert_focus.sh PATH_TO_PATHWARDEN PATH_TO_TYPING_WINDOW
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
require_tools openbox xprop
typing_window=$2
e2e_setup "$1"
openbox --sm-disable >/dev/null 2>&1 &
e2e_pids+=($!)
wait_for 100 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

watched=$home/Watched
mkdir -p "$watched"
write_rules \
    "$watched/*|Created|.desktop|||Display Alert|Autostart entry created!" \
    "$watched/*|Created|.desktop|||Log Event|" \
    "$watched/*|Created|.launch|||Launch App|$watched/missing.desktop" \
    "$watched/*|Created|.launch|||Log Event|" \
    "$watched/*|Created|.storm|||Display Alert|" \
    "$watched/*|Created|.storm|||Log Event|" \
    "$watched/*|Created|.probe|||Log Event|"
write_paths "$watched/"
mkdir -p "$config"
printf '[General]\nLogin=0\nMonitorAtStart=1\n' >"$config/com.qelvo.Pathwarden.conf"
start_program
await_watching "$watched/warm-up" .probe

typed=$work/typed.txt
"$typing_window" "$typed" >"$work/typing.log" 2>&1 &
e2e_pids+=($!)
wait_for 100 xdotool search --onlyvisible --name '^Typing target$' || fail "the typing window did not appear"
typing=$(xdotool search --onlyvisible --name '^Typing target$' | head -1)

# Every visible window of the program titled as its boxes are (the main window stays hidden).
boxes() { xdotool search --onlyvisible --name '^Pathwarden$' 2>/dev/null | grep .; }
box() { boxes | head -1; }
# Compared with a mark after the file's end, which keeps a final line feed.
typed_is() { [ -f "$typed" ] && [ "$(cat "$typed" && printf x)" = "${1}x" ]; }

# Makes $1 while typing into the typing window: the box it raises must let the keys through.
typing_goes_on_under_a_box()
{
    local trigger=$1 before=$2 after=$3
    xdotool windowactivate --sync "$typing" || fail "the typing window could not be activated"
    xdotool type --delay 20 "$before"
    wait_for 100 typed_is "$before" || fail "the typing window did not get \"$before\": $(cat "$typed" 2>/dev/null)"
    : >"$trigger"
    wait_for 100 box || fail "no box appeared for $trigger"
    # Typed while the box is up, as the user goes on typing: a space or Return would answer a box
    # that took the keyboard.
    xdotool type --delay 20 "$after"
    xdotool key Return
    wait_for 100 typed_is "$before$after"$'\n' || fail "keys went astray: the typing window holds \"$(cat "$typed")\""
    [ "$(xdotool getactivewindow)" = "$typing" ] || fail "the box took the keyboard"
    box >/dev/null || fail "the box closed without a click"
    if logged Created "$trigger"; then
        fail "the rules after the box ran while it was open"
    fi
}

# Clicks the icon of the box $1, which gives the box the keyboard (with OK, its default button,
# focused).
click_icon_of()
{
    local window=$1 X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 40)) $((Y + 40)) click 1
    wait_for 50 eval '[ "$(xdotool getactivewindow)" = "$window" ]' || fail "a click did not give the box the keyboard"
}

# Clicks the box, then answers it with Return.
clicked_box_takes_the_keyboard()
{
    local trigger=$1 window
    window=$(box)
    click_icon_of "$window"
    xdotool key Return
    wait_for 50 eval '! box' || fail "Return did not answer the clicked box"
    await_logged Created "$trigger" 50
}

display_alert_leaves_the_keyboard()
{
    typing_goes_on_under_a_box "$watched/helper.desktop" "12345" "6789 and so on"
    mkdir -p "$work/shots"
    import -window root "$work/shots/alert-on-top.png"
    clicked_box_takes_the_keyboard "$watched/helper.desktop"
}

launch_error_leaves_the_keyboard()
{
    xdotool windowactivate --sync "$typing"
    xdotool key ctrl+a BackSpace
    wait_for 50 typed_is "" || fail "the typing window was not emptied"
    typing_goes_on_under_a_box "$watched/tool.launch" "abc" "def ghi"
    clicked_box_takes_the_keyboard "$watched/tool.launch"
}

# The box's own skip button, by keyboard alone once the box has it: Shift+Tab from OK (the
# default) to the button beside it, then Return. Each skip covers one delivery, and the storm may
# come in more than one; without the button every file would need its own box.
storm_is_skipped_from_the_box()
{
    local n window answered=0
    for n in $(seq 1 40); do : >"$watched/storm-$n.storm"; done
    : >"$watched/after-storm.probe"
    wait_for 100 box || fail "no alert appeared for the storm"
    mkdir -p "$work/shots"
    while ! logged Created "$watched/after-storm.probe"; do
        if window=$(box); then
            [ "$answered" -lt 10 ] || fail "$answered boxes of a storm of 40 were answered one by one"
            click_icon_of "$window"
            [ "$answered" -gt 0 ] || import -window "$window" "$work/shots/alert-skip.png"
            xdotool key shift+Tab Return
            wait_for 50 eval '[ "$(box)" != "$window" ]' || fail "the box did not close"
            answered=$((answered + 1))
        fi
        sleep 0.1
    done
    for n in $(seq 1 40); do logged Created "$watched/storm-$n.storm" || fail "storm-$n was not logged"; done
    echo "the storm of 40 alerts took $answered box(es)"
}

run_scenario "a Display Alert box leaves the keyboard to the window being typed in" 40 display_alert_leaves_the_keyboard
run_scenario "the Launch App error box leaves the keyboard too" 40 launch_error_leaves_the_keyboard
run_scenario "a storm of alerts is skipped from the box by keyboard" 60 storm_is_skipped_from_the_box
e2e_finish
