#!/usr/bin/env bash
# First start in an empty home: the default rules and watch paths files are written, the window
# opens below the top panel on a tray click and hides on the next (a double click toggles once),
# and Quit from the menu ends it.
# Usage: first_start.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
start_program

defaults_written()
{
    wait_for 50 test -s "$rules_file" || fail "no rules file at $rules_file"
    wait_for 50 test -s "$paths_file" || fail "no watch paths file at $paths_file"
    printf '%s\n' "$home/" "$home/Downloads/" "$home/Documents/" /media/ | cmp -s - "$paths_file" ||
        fail "the default watch paths are not the home, Downloads, Documents and /media: $(cat "$paths_file")"
    local rule
    for rule in \
        "/home/*/.config/autostart/*.desktop|Created|.desktop|||Display Alert|Autostart entry created!" \
        "/home/*/Downloads/*|Created|.deb,.appimage,.zip,.sh,.rpm|||"; do
        grep -qF -- "$rule" "$rules_file" || fail "the default rules lack \"$rule\": $(cat "$rules_file")"
    done
}

window_follows_tray()
{
    main_window && fail "the window is shown before any tray click"
    click_tray
    wait_for_toggle main_window || fail "a tray click did not show the window"
    window_origin
    [ "$WY" -ge "$PanelHeight" ] || fail "the window (y = $WY) covers the top panel"
    click_tray
    wait_for_toggle eval '! main_window' || fail "a second tray click did not hide the window"
    click_tray
    wait_for 50 main_window || fail "a third tray click did not show the window again"
}

quick_clicks_toggle_once()
{
    wait_for 50 main_window || fail "the window is not shown before the clicks"
    # A double click and a click, all within the double-click interval: the first click hides
    # the window and the others are the rest of a double click.
    local X Y WIDTH HEIGHT SCREEN WINDOW
    locate_tray
    after_double_click_interval
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 3 --delay 80 1
    wait_for_toggle eval '! main_window' || fail "three quick clicks did not hide the shown window"
    sleep 0.5
    main_window && fail "the rest of the quick clicks showed the window again"
    click_tray
    wait_for 50 main_window || fail "a click after the quick ones did not show the window"
}

quit()
{
    quit_from_menu
    test -s "$rules_file" && test -s "$paths_file" || fail "Quit left the files empty"
}

run_scenario "the default rules and watch paths written on first start" 15 defaults_written
run_scenario "the window below the top panel on a tray click, hidden on the next" 15 window_follows_tray
run_scenario "three quick tray clicks toggle the window once" 15 quick_clicks_toggle_once
run_scenario "Quit from the options menu" 15 quit
e2e_finish
