#!/usr/bin/env bash
# One copy per user: a second start while the program runs shows the running copy's window and
# ends at once with status 0, touching no file, and events are still acted on once; a copy
# killed outright does not keep the next start from running.
# Usage: one_copy.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

watched=$home/Watched
mkdir -p "$watched" "$config"
write_rules "$watched/*|Created||||Log Event|"
write_paths "$watched/"
printf '[General]\nLogin=0\nMonitorAtStart=1\n' >"$config/com.qelvo.Pathwarden.conf"
start_program

# What the program's files are: names, sizes, times and contents of the data and config folders.
files_state() { find "$data" "$config" -type f -printf '%p %s %T@\n' | sort && cat "$rules_file" "$paths_file"; }

start_second_copy()
{
    HOME=$home XDG_RUNTIME_DIR=$runtime XDG_DATA_HOME=$data XDG_CONFIG_HOME=$config \
        XDG_CACHE_HOME=$home/.cache DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus \
        timeout 20 "$program" >"$work/second.log" 2>&1
}

second_start_shows_the_window()
{
    await_watching "$watched/warm-up" .txt
    main_window && fail "the window is shown before the second start"
    files_state >"$work/before"
    sleep 1.1 # a file written now would have a later time
    start_second_copy || fail "the second start ended with status $? ($(cat "$work/second.log"))"
    wait_for 50 main_window || fail "the running copy did not show its window"
    files_state >"$work/after"
    cmp -s "$work/before" "$work/after" || fail "the second start touched files: $(diff "$work/before" "$work/after")"
    # Asked again while shown, the window stays.
    start_second_copy || fail "the third start ended with status $?"
    sleep 0.5
    main_window >/dev/null || fail "a start while the window was shown hid it"
}

one_log_line_per_event()
{
    : >"$watched/once.desktop"
    await_logged Created "$watched/once.desktop" 50
    sleep 1.5 # a second copy's line would come within its own batch window
    [ "$(grep -c " | Created | $watched/once.desktop\$" "$log")" = 1 ] || fail "not one line: $(cat "$log")"
}

a_killed_copy_does_not_block_the_next()
{
    kill -KILL "$program_pid"
    wait_for 50 program_ended || fail "the program did not die"
    start_program
    await_watching "$watched/after-crash" .txt
}

run_scenario "a second start shows the running copy's window and touches no file" 30 second_start_shows_the_window
run_scenario "each event is acted on once" 15 one_log_line_per_event
run_scenario "a copy killed outright does not block the next start" 30 a_killed_copy_does_not_block_the_next
e2e_finish
