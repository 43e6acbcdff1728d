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

run_scenario "the main window's controls are named" 20 main_window_is_named
run_scenario "the rules window's controls are named" 20 rules_window_is_named
run_scenario "the rule editor's controls are named" 20 rule_editor_is_named
run_scenario "a message box is an alert" 20 message_box_is_an_alert
e2e_finish
