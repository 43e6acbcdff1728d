#!/usr/bin/env bash
# Memory and CPU of the program while idle and through a burst of new files (not part of
# `make test`): the service (`--headless`) or the tray program (on a virtual display with a tray
# when there is no DISPLAY), each over the same private home. One watch path holds DIRS folders;
# one Log Event rule matches every new file, so each event is matched, logged and, for the tray
# program, listed. Reports resident memory idle and at its peak, CPU seconds idle and through the
# burst, and how long the program took to log every file.
#
# Usage: bench/service_resources.sh headless|tray
# Knobs: BUILD_DIR (default build), FILES (100000), DIRS (1000), IDLE (seconds sampled idle, 10).
set -euo pipefail

mode=${1:?usage: $0 headless|tray}
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${BUILD_DIR:-$repo/build}/bin/pathwarden"
files=${FILES:-100000}
dirs=${DIRS:-1000}
idle=${IDLE:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/pathwarden-resources.XXXXXX")
home=$work/home
data=$home/.local/share
tree=$home/tree
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$data" "$home/.config" "$work/runtime"
chmod 0700 "$work/runtime"
python3 - "$tree" "$dirs" <<'PY'
import os, sys
tree, dirs = sys.argv[1], int(sys.argv[2])
for i in range(dirs):
    os.makedirs(f"{tree}/d{i // 100}/d{i}", exist_ok=True)
PY
printf '%s\n' "$tree/*|Created||||Log Event|" >"$data/Pathwarden_rules.dat"
printf '%s\n' "$tree/" >"$data/Pathwarden_paths.txt"
# The tray program starts watching by itself only with "Watch at Start".
printf '[General]\nMonitorAtStart=1\nLogin=0\n' >"$home/.config/com.qelvo.Pathwarden.conf"

if [ "$mode" = tray ] && [ -z "${DISPLAY:-}" ]; then
    Xvfb :97 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=:97
    sleep 1
    trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
fi
arguments=()
[ "$mode" = headless ] && arguments=(--headless)
env HOME="$home" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    ${DISPLAY:+DISPLAY=$DISPLAY} "$program" "${arguments[@]}" >"$work/program.log" 2>&1 &
pid=$!
pids+=("$pid")

cpu_seconds() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / tick }' "/proc/$pid/stat"; }
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/status"; }
logged() { [ -f "$home/pathwarden_log.txt" ] && wc -l <"$home/pathwarden_log.txt" || echo 0; }

# Watching has begun once a probe file is logged.
for _ in $(seq 300); do
    : >"$tree/probe-$RANDOM"
    [ "$(logged)" -gt 0 ] && break
    sleep 0.2
done
[ "$(logged)" -gt 0 ] || { echo "the program never logged the probe"; cat "$work/program.log"; exit 1; }
sleep 2
start_logged=$(logged)

cpu_before=$(cpu_seconds)
sleep "$idle"
cpu_idle=$(awk -v a="$cpu_before" -v b="$(cpu_seconds)" 'BEGIN { printf "%.2f", b - a }')
rss_idle=$(status_kb VmRSS)

cpu_before=$(cpu_seconds)
started=$(date +%s.%N)
python3 - "$tree" "$dirs" "$files" <<'PY'
import os, sys
tree, dirs, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(files):
    d = i % dirs
    os.close(os.open(f"{tree}/d{d // 100}/d{d}/f{i}.dat", os.O_WRONLY | os.O_CREAT, 0o600))
PY
made=$(date +%s.%N)
wanted=$((start_logged + files))
for _ in $(seq 6000); do
    [ "$(logged)" -ge "$wanted" ] && break
    sleep 0.1
done
done_at=$(date +%s.%N)
cpu_burst=$(awk -v a="$cpu_before" -v b="$(cpu_seconds)" 'BEGIN { printf "%.2f", b - a }')

echo "mode: $mode ($program)"
echo "idle: resident ${rss_idle} KiB, CPU ${cpu_idle} s over ${idle} s"
echo "burst of $files files over $dirs folders: made in $(awk -v a="$started" -v b="$made" 'BEGIN { printf "%.1f", b - a }') s," \
    "all logged after $(awk -v a="$started" -v b="$done_at" 'BEGIN { printf "%.1f", b - a }') s ($(( $(logged) - start_logged )) of $files logged)"
echo "burst: CPU ${cpu_burst} s, peak resident $(status_kb VmHWM) KiB, resident after $(status_kb VmRSS) KiB"
