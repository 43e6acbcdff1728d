#!/usr/bin/env bash
# What a flood of changes outside every client's folders costs pathwarden-origin (not part of
# `make test`): the helper's CPU time (user + system, from /proc/PID/stat) per 1,000 files made
# on the same filesystem as a client's folder but outside it, next to the same flood inside the
# client's folder, where every event is resolved, checked and reported. Each file made is one
# create and one close-after-writing event. Run as root: the helper needs fanotify.
#
# Each run: the helper with --socket, one client (tests' origin_client) watching a folder, then
# FILES files made by one python3 process in the folder measured; the run ends when the client
# reports a marker made afterwards in its own folder (events are handled in order, so every event
# of the flood was handled by then). Median of RUNS runs.
#
# Usage: sudo bench/origin_foreign.sh
# MOVES=1: the files go round 100 folders, and a folder beside them is renamed back and forth
# after every 10 files (a build or an unpacker elsewhere): a move far from every client's folder.
# Knobs: BUILD_DIR (default build), HELPER (another helper binary to measure, default the
# build's), FILES (100000), RUNS (3), MOVES (0), WHERE ("outside inside"), TMPDIR (default /tmp;
# a filesystem nobody else writes to, such as /dev/shm, keeps others' changes out of the figure).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
helper="${HELPER:-$build/bin/pathwarden-origin}"
client="$build/tests/origin/origin_client"
files=${FILES:-100000}
runs=${RUNS:-3}
python=/usr/bin/python3

[ "$(id -u)" = 0 ] || { echo "run as root (the helper needs fanotify)" >&2; exit 2; }
for file in "$helper" "$client" "$python"; do
    [ -x "$file" ] || { echo "missing $file" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/pathwarden-origin-foreign.XXXXXX")
out=$(mktemp -d /dev/shm/pathwarden-origin-foreign.XXXXXX)
helper_pid=
client_pid=
cleanup() {
    [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
    [ -n "$helper_pid" ] && kill "$helper_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work" "$out"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{ n = split($0, f, ") "); split(f[n], rest, " "); print rest[12] + rest[13] }' "/proc/$1/stat"; }

# Makes $files files in $1, then markers in the watched folder, one after another, until the
# client reports one (a report that did not fit its queue is dropped, the next one is not).
flood() {
    local folder=$1 marker=$2
    "$python" - "$folder" "$files" "${MOVES:-0}" <<'PY'
import os, sys
folder, count, moves = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
if not moves:
    for i in range(count):
        os.close(os.open(f"{folder}/f{i}", os.O_CREAT | os.O_WRONLY, 0o644))
    sys.exit()
for d in range(100):
    os.mkdir(f"{folder}/d{d}")
os.mkdir(f"{folder}/a")
for i in range(count):
    os.close(os.open(f"{folder}/d{i % 100}/f{i}", os.O_CREAT | os.O_WRONLY, 0o644))
    if i % 10 == 9:
        os.rename(f"{folder}/a", f"{folder}/b") if i % 20 == 9 else os.rename(f"{folder}/b", f"{folder}/a")
PY
    local deadline=$((SECONDS + 600)) count=0
    until grep -q "\"path\": \"$marker" "$out/client.jsonl"; do
        [ $SECONDS -lt $deadline ] || { echo "no report of $marker" >&2; exit 1; }
        mkdir "$marker$count"
        count=$((count + 1))
        sleep 0.2
    done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {
    local where=$1 run=$2
    local watched="$work/run$run-$where/watched" outside="$work/run$run-$where/outside"
    mkdir -p "$watched" "$outside"
    "$helper" --socket "$out/origin.socket" 2>"$out/helper.log" &
    helper_pid=$!
    until [ -S "$out/origin.socket" ]; do sleep 0.02; done
    # The client's output on tmpfs, not on the filesystem measured.
    "$client" --socket "$out/origin.socket" --watch "$watched" >"$out/client.jsonl" &
    client_pid=$!
    until grep -q '"accepted"' "$out/client.jsonl" 2>/dev/null; do sleep 0.02; done
    local target=$outside
    [ "$where" = inside ] && target=$watched
    local before after
    before=$(cpu_ticks "$helper_pid")
    flood "$target" "$watched/marker-"
    after=$(cpu_ticks "$helper_pid")
    kill "$client_pid" "$helper_pid"
    wait "$client_pid" "$helper_pid" 2>/dev/null || true
    client_pid= helper_pid=
    rm -f "$out/origin.socket"
    rm -rf "$work/run$run-$where"
    awk -v t=$((after - before)) -v hz="$ticks" -v n="$files" 'BEGIN { printf "%.3f\n", t / hz * 1000 / (n / 1000) }'
}

echo "pathwarden-origin CPU per 1,000 files made (2 events each), $files files, median of $runs runs$([ "${MOVES:-0}" = 1 ] && echo ", folder moves beside")"
for where in ${WHERE:-outside inside}; do
    results=()
    for run in $(seq "$runs"); do
        results+=("$(measure "$where" "$run")")
    done
    printf '  %-8s %s ms  (runs: %s)\n' "$where" "$(printf '%s\n' "${results[@]}" | median)" "${results[*]}"
done
