#!/usr/bin/env bash
# Starts Pathwarden. Without a display, it first starts a virtual one (Xvfb) with a tray host
# (trayer), so that the tray icon has somewhere to live.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=build/bin/pathwarden

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    display=:77
    echo "No display found: starting a virtual display (Xvfb $display) with the trayer tray host."
    echo "Take a look with: DISPLAY=$display import -window root screenshot.png"
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
    xvfb_pid=$!
    trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
    export DISPLAY=$display
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    trayer --edge top --align right --widthtype request --height 24 &
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d)
        chmod 0700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
    fi
    exec_in_background=1
fi

if [ -n "${exec_in_background:-}" ]; then
    "$binary" "$@"
    kill "$xvfb_pid" 2>/dev/null || true
else
    exec "$binary" "$@"
fi
