#!/usr/bin/env bash
# At logout the session sends SIGTERM and kills the program a few seconds later: a quit signal
# closes an open chooser or alert box as cancelled, opens no further alert, saves and ends with
# status 0 at once.
# Usage: quit_signal.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

watched=$home/Watched
mkdir -p "$watched"
write_rules \
    "$watched/*|Created|.quit|||Display Alert|First box" \
    "$watched/*|Created|.quit|||Display Alert|Second box" \
    "$watched/*|Created|.quit|||Log Event|" \
    "$watched/*|Created|.probe|||Log Event|"
write_paths "$watched/"

# Sends SIGTERM and waits (bounded) for the program to end with status 0.
terminate_and_await_end()
{
    local started
    started=$(now)
    kill -TERM "$program_pid"
    wait_for 30 program_ended || fail "the program still runs 3 s after SIGTERM"
    echo "ended $(since "$started") s after SIGTERM"
    wait_for 20 test -s "$work/program.status"
    [ "$(cat "$work/program.status")" = 0 ] || fail "the program ended with status $(cat "$work/program.status")"
}

restart_program()
{
    rm -f "$work/program.pid" "$work/program.status"
    start_program
}

chooser_open()
{
    click_tray
    wait_for 50 main_window || fail "a tray click did not show the window"
    local paths_inode
    paths_inode=$(stat -c %i "$paths_file")
    click_control "10 314 180 30" # Add Watch Path...
    wait_for 50 xdotool search --onlyvisible --name '^Select file or folder to watch$' ||
        fail "the folder chooser did not open"
    terminate_and_await_end
    [ "$(stat -c %i "$paths_file")" != "$paths_inode" ] || fail "the watch paths were not saved"
    [ "$(cat "$paths_file")" = "$watched/" ] || fail "the watch paths changed: $(cat "$paths_file")"
}

alert_open()
{
    restart_program
    open_window_and_start
    local main
    main=$(main_window)
    await_watching "$watched/warm-up" .probe
    : >"$watched/parcel.quit"
    alert_box() { xdotool search --onlyvisible --name '^Pathwarden$' 2>/dev/null | grep -vx "$main" | head -1 | grep .; }
    wait_for 50 alert_box || fail "no alert box appeared"
    terminate_and_await_end
    # The walk went on past the second alert without opening it.
    logged Created "$watched/parcel.quit" || fail "the rules after the alerts did not run"
}

start_program
run_scenario "SIGTERM with the folder chooser open" 30 chooser_open
run_scenario "SIGTERM with an alert box open, and a second alert due" 40 alert_open
e2e_finish
