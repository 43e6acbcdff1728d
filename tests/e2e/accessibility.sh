#!/usr/bin/env bash
# What a screen reader reads: the accessibility tree (AT-SPI) of the main window, the rules
# window, the rule editor and a message box, read on the accessibility bus of a session bus of
# the test's own. Every interactive control has a name that is more than a bare symbol, and the
# windows report the roles frame, dialog and alert.
# Usage: accessibility.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
in_own_session_bus "$@"
launcher=/usr/libexec/at-spi-bus-launcher
require_tools /usr/bin/python3 "$launcher"
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: python3-pyatspi is not installed"
    exit 77
fi
e2e_setup "$1"
# Qt 6.4 does not start the accessibility bus itself.
"$launcher" --launch-immediately >/dev/null 2>&1 &
e2e_pids+=($!)
bus_address=$DBUS_SESSION_BUS_ADDRESS
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
autostart=$home/.config/autostart
mkdir -p "$config" "$autostart" "$home/Downloads"
write_rules "$autostart/*.desktop|Created|.desktop|||Display Alert|Autostart entry created!" \
    "$home/Downloads/*|Created|.deb|||Log Event|"
write_paths "$home/"
printf '[General]\nLogin=0\nMonitorAtStart=1\n' >"$config/com.qelvo.Pathwarden.conf"
start_program

tree() { /usr/bin/python3 "$(dirname "$0")/accessibility_tree.py" Pathwarden "$@" >"$work/tree" || fail "$(cat "$work/tree")"; }

rules_window_origin()
{
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^Manage Pathwarden Rules$' | head -1)")"
    RX=$X
    RY=$Y
}

main_window_is_named()
{
    click_tray
    wait_for 50 main_window || fail "a tray click did not show the window"
    tree "Pathwarden=frame"
}

rules_window_is_named()
{
    xdotool key shift+m
    wait_for 50 xdotool search --onlyvisible --name '^Manage Pathwarden Rules$' || fail "Shift+M did not open the rules window"
    tree "Manage Pathwarden Rules=dialog"
}

rule_editor_is_named()
{
    rules_window_origin
    xdotool mousemove $((RX + 50)) $((RY + 299)) click 1 # "+"
    wait_for 50 xdotool search --onlyvisible --name '^Add Rule$' || fail "+ did not open the editor"
    tree "Add Rule=dialog"
    xdotool key Escape
    wait_for 50 eval '! xdotool search --onlyvisible --name "^Add Rule$"' || fail "Escape did not cancel the editor"
}

message_box_is_an_alert()
{
    rules_window_origin
    xdotool mousemove $((RX + 630)) $((RY + 299)) click 1 # "Use Default Rules"
    sleep 1
    tree "Pathwarden=alert"
    xdotool key alt+n Escape
}

# A Display Alert for a name wider than the box: a screen reader finds an
# alert that is showing, and its text holds the path exactly, without characters added for the
# line breaks.
an_alert_reads_the_exact_path()
{
    # Files are made until one raises its alert: the folder is watched a moment after the start.
    local n path made=()
    for n in 1 2 3 4 5 6 7 8; do
        path="$autostart/$n$(printf 'helper%.0s' $(seq 1 20)).desktop"
        : >"$path"
        made+=("$path")
        if wait_for 30 xdotool search --onlyvisible --name '^Pathwarden$'; then break; fi
    done
    xdotool search --onlyvisible --name '^Pathwarden$' >/dev/null || fail "no alert appeared in $autostart"
    local read=
    for path in "${made[@]}"; do
        if /usr/bin/python3 "$(dirname "$0")/accessibility_tree.py" Pathwarden "Pathwarden=alert~$path" >"$work/tree"; then
            read=$path
            break
        fi
    done
    [ -n "$read" ] || fail "no alert read any of the paths exactly: $(cat "$work/tree")"
    if grep -q $'\u200b' "$work/tree"; then fail "the tree holds invisible break characters"; fi
    # Every alert is answered (a click gives it the keyboard) until a file made after them all is
    # logged, which happens only once no alert holds the delivery up.
    : >"$home/Downloads/after-alerts.deb"
    local window X Y WIDTH HEIGHT SCREEN
    while ! logged Created "$home/Downloads/after-alerts.deb"; do
        if window=$(xdotool search --onlyvisible --name '^Pathwarden$' 2>/dev/null | head -1 | grep .) &&
            eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"; then
            xdotool mousemove $((X + 40)) $((Y + 40)) click 1 sleep 0.2 key Return
        fi
        sleep 0.2
    done
}

run_scenario "an alert reads the exact path" 60 an_alert_reads_the_exact_path
run_scenario "the main window's controls are named" 20 main_window_is_named
run_scenario "the rules window's controls are named" 20 rules_window_is_named
run_scenario "the rule editor's controls are named" 20 rule_editor_is_named
run_scenario "a message box is an alert" 20 message_box_is_an_alert
e2e_finish
