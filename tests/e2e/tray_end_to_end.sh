#!/usr/bin/env bash
# The program as a user meets it: a virtual display with a tray, a click on the tray icon, the
# window below the top panel, Start, a matching download logged, then Quit from the menu.
# Usage: tray_end_to_end.sh PATH_TO_PATHWARDEN
set -euo pipefail
program=$1

for tool in Xvfb trayer xdotool xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
pids=()
cleanup() {
    status=$?
    if [ "$status" -ne 0 ] && [ -f "$work/program.log" ]; then
        echo "--- program output ---"
        cat "$work/program.log"
    fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: timed out waiting for: $*"
    return 1
}

display=:$((200 + RANDOM % 300))
while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=:$((200 + RANDOM % 300)); done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
wait_for 100 xdpyinfo
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)

home="$work/home"
mkdir -p "$home/Downloads" "$home/.local/share" "$work/runtime"
chmod 0700 "$work/runtime"
printf '%s\n' "$home/Downloads/*|Created|.deb|||Log Event|" >"$home/.local/share/Pathwarden_rules.dat"
printf '%s\n' "$home/Downloads/" >"$home/.local/share/Pathwarden_paths.txt"

HOME=$home XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME= XDG_CONFIG_HOME= \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# The tray icon embeds into the panel; its geometry is known shortly after.
wait_for 100 xdotool search --class pathwarden
tray=$(xdotool search --class pathwarden | head -1)
wait_for 50 test -n "$(xdotool getwindowgeometry "$tray" | grep Geometry)"
eval "$(xdotool getwindowgeometry --shell "$tray")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1

wait_for 50 xdotool search --onlyvisible --name '^Pathwarden$'
window=$(xdotool search --onlyvisible --name '^Pathwarden$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$Y" -lt 24 ]; then
    echo "FAIL: the window (y = $Y) covers the top panel"
    exit 1
fi
echo "window shown at $X,$Y below the top panel"

# Start, then a download that the rule logs. The watches are set up by a worker thread, so the
# download is made again until it is seen (each new file is a new "Created").
xdotool mousemove $((X + 60)) $((Y + 54)) click 1
logged=
for attempt in 1 2 3 4 5; do
    rm -f "$home/Downloads/setup.deb"
    touch "$home/Downloads/setup.deb"
    if wait_for 30 grep -q "| Created | $home/Downloads/setup.deb\$" "$home/pathwarden_log.txt" >/dev/null 2>&1; then
        logged=yes
        break
    fi
done
if [ -z "$logged" ]; then
    echo "FAIL: the download was never logged"
    exit 1
fi
echo "download logged: $(head -1 "$home/pathwarden_log.txt")"

# Quit from the options menu: its last item.
visible_windows() { xdotool search --onlyvisible --class pathwarden 2>/dev/null | wc -l; }
before=$(visible_windows)
xdotool mousemove $((X + 515)) $((Y + 54)) click 1
wait_for 50 test "$(visible_windows)" -gt "$before"
xdotool key Up Return
for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
    echo "FAIL: the program did not quit"
    exit 1
fi
wait "$program_pid"
echo "quit with status $?"
grep -qx "$home/Downloads/" "$home/.local/share/Pathwarden_paths.txt"
echo "1 passed, 0 failed"
