#!/usr/bin/env bash
# A volume mounted under /media: a tmpfs on a mount point of its own gives "Volume Mounted" and a
# screen flash, and unmounting it gives "Volume Unmounted". Skipped where mounting is not allowed.
# Usage: volume.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"

volume=/media/pathwarden-e2e-$$-$RANDOM
write_rules \
    "$volume*|Created||||Log Event|" \
    "$volume|Volume Mounted||||Log Event|" \
    "$volume|Volume Mounted||||Flash Screen|" \
    "$volume|Volume Unmounted||||Log Event|"
write_paths /media/
start_program

# Succeeds when one of the frames in $1 is almost all white: the flash's overlay.
flash_seen()
{
    local frame
    for frame in "$1"/*.miff; do
        [ -e "$frame" ] || continue
        if awk -v mean="$(identify -format '%[fx:mean]' "$frame" 2>/dev/null)" 'BEGIN { exit !(mean > 0.8) }'; then
            return 0
        fi
    done
    return 1
}

remove_volume()
{
    set +e
    [ -n "$filmer" ] && kill "$filmer" 2>/dev/null
    if mountpoint -q "$volume"; then
        umount "$volume" || echo "could not unmount $volume: $(findmnt "$volume")"
    fi
    [ -d "$volume" ] && rmdir "$volume"
}

volume_mounted()
{
    frames=$work/shots/frames
    filmer=
    mkdir -p "$frames"
    trap remove_volume EXIT
    if ! { mkdir -p "$volume" && mount -t tmpfs -o size=1m pathwarden-e2e "$volume"; } 2>/dev/null; then
        echo "SKIP: Volume Mounted: mounting a tmpfs on $volume is not permitted here"
        exit 77
    fi
    umount "$volume"
    open_window_and_start
    # The mount point is made again until it is logged: then /media is watched.
    local n
    for n in 1 2 3 4 5 6 7 8; do
        rmdir "$volume"
        mkdir "$volume"
        if wait_for 15 logged Created "$volume"; then break; fi
    done
    logged Created "$volume" || fail "/media is not watched"
    # Small frames of the whole screen, as fast as they come, while the volume is mounted.
    (
        n=0
        while [ $n -lt 200 ]; do
            import -window root -resize 80x50 "$frames/$(printf %03d $n).miff" 2>/dev/null
            n=$((n + 1))
        done
    ) &
    filmer=$!
    mount -t tmpfs -o size=1m pathwarden-e2e "$volume"
    await_logged "Volume Mounted" "$volume" 30
    wait_for 10 flash_seen "$frames" || { for f in "$frames"/*.miff; do identify -format '%[fx:mean] ' "$f"; done; fail "no white flash was seen on the screen"; }
    kill "$filmer" 2>/dev/null
    umount "$volume"
    await_logged "Volume Unmounted" "$volume" 30
}

run_scenario "a tmpfs mounted under /media giving Volume Mounted and a flash" 30 volume_mounted
e2e_finish
