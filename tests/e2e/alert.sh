#!/usr/bin/env bash
# A "Display Alert" rule shows its box; the rules after it wait until the box is closed.
# Usage: alert.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

watched=$home/Watched
mkdir -p "$watched"
write_rules \
    "$watched/*|Created|.alert|||Display Alert|A parcel arrived:" \
    "$watched/*|Created|.alert|||Log Event|" \
    "$watched/*|Created|.probe|||Log Event|"
write_paths "$watched/"
start_program

# The box's window is named after the program, like every dialog of it; "Pathwarden Alert!" is
# its bold first line. It is told from the main window by its id.
alert_box() { xdotool search --onlyvisible --name '^Pathwarden$' 2>/dev/null | grep -vx "$main" | head -1 | grep .; }

alert_shown()
{
    trap 'rm -f "$watched/parcel.alert"' EXIT
    open_window_and_start
    main=$(main_window)
    await_watching "$watched/warm-up" .probe
    : >"$watched/parcel.alert"
    wait_for 50 alert_box || fail "no alert box appeared"
    if logged Created "$watched/parcel.alert"; then
        fail "the rule after the alert ran while its box was open"
    fi
    local box
    box=$(alert_box)
    mkdir -p "$work/shots"
    import -window "$box" "$work/shots/alert.png"
    xdotool windowfocus --sync "$box" key Return
    wait_for 50 eval '! alert_box' || fail "Return did not close the alert box"
    await_logged Created "$watched/parcel.alert" 30
}

run_scenario "a Display Alert rule showing its box, closed with Return" 20 alert_shown
e2e_finish
