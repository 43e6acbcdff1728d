#!/usr/bin/env bash
# Watching as a user meets it: the window from the tray, Start, a download, a rename, a browser's
# download (renamed into place when complete), a move to the Trash and a folder filled at once,
# each logged by a "Log Event" rule (the log file is what the checks read), Stop, and Quit
# rewriting the rules and watch paths files.
# Usage: watching.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

downloads=$home/Downloads
watched=$home/Watched
trash=$data/Trash
mkdir -p "$downloads" "$watched" "$trash/files" "$trash/info"
echo "kept for a rename" >"$watched/old-name.txt"
echo "kept for the Trash" >"$watched/report.txt"
write_rules \
    "$downloads/*|Created|.deb|||Log Event|" \
    "$downloads/*|Created|.probe|||Log Event|" \
    "$downloads/*|Renamed|.deb|||Log Event|" \
    "$trash/*|Created|.probe|||Log Event|" \
    "$watched/*|Created||||Log Event|" \
    "$watched/*|Renamed||||Log Event|" \
    "$home/*|Moved to Trash||||Log Event|"
write_paths "$downloads/" "$watched/" "$trash/"
cp "$rules_file" "$work/rules.written"
cp "$paths_file" "$work/paths.written"
start_program

shots=$work/shots
mkdir -p "$shots"

start_watching()
{
    click_tray
    wait_for 50 main_window || fail "a tray click did not show the window"
    window_origin
    [ "$WY" -ge "$PanelHeight" ] || fail "the window (y = $WY) covers the top panel"
    snap_control "$StartButton" "$shots/start-idle.png"
    snap_control "$StopButton" "$shots/stop-idle.png"
    snap_tray "$shots/tray-idle.png"
    click_control "$StartButton"
    # Start greys out, Stop becomes active and the tray icon turns from dimmed to watching.
    wait_for 30 eval 'snap_control "$StartButton" "$shots/start-watching.png" &&
        images_differ "$shots/start-idle.png" "$shots/start-watching.png"' || fail "Start did not change"
    wait_for 30 eval 'snap_control "$StopButton" "$shots/stop-watching.png" &&
        images_differ "$shots/stop-idle.png" "$shots/stop-watching.png"' || fail "Stop did not change"
    wait_for 30 eval 'snap_tray "$shots/tray-watching.png" &&
        images_differ "$shots/tray-idle.png" "$shots/tray-watching.png"' || fail "the tray icon did not change"
    await_watching "$downloads/warm-up" .probe
    await_watching "$watched/warm-up" .probe
    await_watching "$trash/files/warm-up" .probe
}

download_logged()
{
    snap_control "$EventList" "$shots/list-before.png"
    local saved
    saved=$(now)
    echo "a package" >"$downloads/setup.deb"
    await_logged Created "$downloads/setup.deb" 30
    echo "logged $(since "$saved") s after the save"
    wait_for 20 eval 'snap_control "$EventList" "$shots/list-after.png" &&
        images_differ "$shots/list-before.png" "$shots/list-after.png"' || fail "no new row in the events list"
}

rename_logged()
{
    trap 'mv "$watched/new-name.txt" "$watched/old-name.txt" 2>/dev/null || true' EXIT
    mv "$watched/old-name.txt" "$watched/new-name.txt"
    await_logged Renamed "$watched/old-name.txt" 30
    await_logged Renamed "$watched/new-name.txt" 30
}

browser_download_logged()
{
    trap 'rm -f "$downloads/tool.deb.part" "$downloads/tool.deb"' EXIT
    # As a browser downloads: under a temporary name, renamed to the real one once complete.
    echo "a package, part one" >"$downloads/tool.deb.part"
    echo "and part two" >>"$downloads/tool.deb.part"
    mv "$downloads/tool.deb.part" "$downloads/tool.deb"
    # Its real name came into being by the rename: the second half, then Created right after it.
    await_logged Renamed "$downloads/tool.deb" 30
    await_logged Created "$downloads/tool.deb" 30
    if logged Renamed "$downloads/tool.deb.part"; then
        fail "the temporary name was logged"
    fi
    local kinds
    kinds=$(awk -F ' [|] ' -v path="$downloads/tool.deb" '$3 == path { printf "%s ", $2 }' "$log")
    [ "$kinds" = "Renamed Created " ] ||
        fail "the finished download was logged as: ${kinds:-nothing} (not Renamed, then Created)"
}

trash_logged()
{
    trap 'rm -f "$trash/files/report.txt" "$trash/info/report.txt.trashinfo"' EXIT
    # As a file manager trashes a file: the info file first, then the file moves in.
    printf '[Trash Info]\nPath=%s\nDeletionDate=%s\n' "$watched/report.txt" "$(date +%FT%T)" \
        >"$trash/info/report.txt.trashinfo"
    mv "$watched/report.txt" "$trash/files/report.txt"
    await_logged "Moved to Trash" "$watched/report.txt" 30
    await_logged "Moved to Trash" "$trash/files/report.txt" 30
}

new_folder_logged()
{
    trap 'rm -rf "$watched/new folder"' EXIT
    mkdir "$watched/new folder"
    local n
    for n in $(seq 25); do echo "file $n" >"$watched/new folder/part $n.txt"; done
    await_logged Created "$watched/new folder" 30
    for n in $(seq 25); do
        await_logged Created "$watched/new folder/part $n.txt" 10
    done
}

stop_and_start_again()
{
    trap 'rm -f "$downloads/while-stopped.deb"' EXIT
    snap_control "$StartButton" "$shots/start-watching.png"
    snap_control "$StopButton" "$shots/stop-watching.png"
    click_control "$StopButton"
    wait_for 30 eval 'snap_control "$StartButton" "$shots/start-stopped.png" &&
        images_differ "$shots/start-watching.png" "$shots/start-stopped.png"' || fail "Start did not come back"
    wait_for 30 eval 'snap_control "$StopButton" "$shots/stop-stopped.png" &&
        images_differ "$shots/stop-watching.png" "$shots/stop-stopped.png"' || fail "Stop did not grey out"
    wait_for 30 eval 'snap_tray "$shots/tray-stopped.png" &&
        ! images_differ "$shots/tray-idle.png" "$shots/tray-stopped.png"' || fail "the tray icon is not dimmed"
    echo "a package" >"$downloads/while-stopped.deb"
    click_control "$StartButton"
    await_watching "$downloads/after-restart" .probe
    if logged Created "$downloads/while-stopped.deb"; then
        fail "a download made while stopped was logged"
    fi
}

quit_rewrites_files()
{
    local rules_inode paths_inode
    rules_inode=$(stat -c %i "$rules_file")
    paths_inode=$(stat -c %i "$paths_file")
    quit_from_menu
    [ "$(stat -c %i "$rules_file")" != "$rules_inode" ] || fail "Quit did not rewrite the rules file"
    [ "$(stat -c %i "$paths_file")" != "$paths_inode" ] || fail "Quit did not rewrite the watch paths file"
    diff "$work/rules.written" "$rules_file" || fail "the rewritten rules differ from those written"
    diff "$work/paths.written" "$paths_file" || fail "the rewritten watch paths differ from those written"
}

run_scenario "Start from the window opened by a tray click" 30 start_watching
run_scenario "a download logged and listed within about two seconds" 10 download_logged
run_scenario "a rename giving two Renamed events" 10 rename_logged
run_scenario "a finished browser download logged as Renamed, then Created" 10 browser_download_logged
run_scenario "a move into the Trash giving Moved to Trash for both paths" 10 trash_logged
run_scenario "a new folder created and filled at once, every file reported" 15 new_folder_logged
run_scenario "Stop, nothing logged while stopped, Start again" 20 stop_and_start_again
run_scenario "Quit rewriting the rules and watch paths files" 15 quit_rewrites_files
e2e_finish
