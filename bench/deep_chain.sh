#!/usr/bin/env bash
# What a chain of thousands of nested folders costs the engine (not part of `make test`).
#
# 1. A chain of LEVELS one-letter folders made at once in a watched folder, then a file at its
#    bottom: the harness's CPU time (utime + stime from /proc/PID/stat) and the time from the
#    first mkdir until the file's "Created" line.
# 2. A chain of MOVED_LEVELS folders made outside and moved in, with one file moved out at the
#    same moment (a lone move half, which waits while new folders are read), then an unrelated
#    file: the time until that file's line.
#
# Usage: bench/deep_chain.sh     Knobs: BUILD_DIR (default build), LEVELS (6000),
#        MOVED_LEVELS (5000), TMPDIR (where the folders go, default /tmp).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
harness="$build/bench/watch_harness"
levels=${LEVELS:-6000}
moved_levels=${MOVED_LEVELS:-5000}
python=/usr/bin/python3

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwarden-deep-chain-XXXXXX")
watched="$work/watched"
outside="$work/outside"
mkdir -p "$watched" "$outside"
harness_pid=
cleanup() {
    [ -n "$harness_pid" ] && kill "$harness_pid" 2>/dev/null && wait "$harness_pid" 2>/dev/null
    rm -rf "$work" # rm walks relative to descriptors: depth is no matter
}
trap cleanup EXIT

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now_ms() { date +%s%3N; }
wait_for_line() { # file line
    until grep -qxF -- "$2" "$1"; do sleep 0.01; done
}

"$harness" --latency 1 "$watched" >"$work/events" 2>"$work/errors" &
harness_pid=$!
until grep -q "initial scan finished" "$work/errors"; do sleep 0.05; done
hz=$(getconf CLK_TCK)

# Makes a chain of $2 folders named "a" in $1 and prints its bottom's path.
make_chain() {
    "$python" - "$1" "$2" <<'PY'
import os, sys
fd = os.open(sys.argv[1], os.O_PATH | os.O_DIRECTORY)
for _ in range(int(sys.argv[2])):
    os.mkdir("a", dir_fd=fd)
    next_fd = os.open("a", os.O_PATH | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = next_fd
print(sys.argv[1] + "/a" * int(sys.argv[2]))
PY
}
# Makes an empty file at a path of any length.
make_file() {
    "$python" - "$1" <<'PY'
import os, sys
fd = os.open("/", os.O_PATH | os.O_DIRECTORY)
parts = [p for p in sys.argv[1].split("/") if p]
for part in parts[:-1]:
    next_fd = os.open(part, os.O_PATH | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = next_fd
os.mknod(parts[-1], 0o100644, dir_fd=fd)
PY
}

cpu_before=$(cpu_ticks "$harness_pid")
start=$(now_ms)
bottom=$(make_chain "$watched" "$levels")
make_file "$bottom/deepest.desktop"
wait_for_line "$work/events" "Created | $bottom/deepest.desktop"
end=$(now_ms)
cpu_after=$(cpu_ticks "$harness_pid")
echo "chain of $levels made at once: deepest file reported after $((end - start)) ms," \
    "engine CPU $(( (cpu_after - cpu_before) * 1000 / hz )) ms"

: >"$outside/leaving.txt"
mv "$outside/leaving.txt" "$watched/leaving.txt"
wait_for_line "$work/events" "Created | $watched/leaving.txt"
moved_bottom=$(make_chain "$outside" "$moved_levels")
cpu_before=$(cpu_ticks "$harness_pid")
start=$(now_ms)
mv "$outside/a" "$watched/b"
mv "$watched/leaving.txt" "$outside/leaving.txt"
: >"$watched/unrelated.txt"
wait_for_line "$work/events" "Created | $watched/unrelated.txt"
end=$(now_ms)
echo "chain of $moved_levels moved in beside a lone move half: an unrelated file reported after" \
    "$((end - start)) ms"
deepest_moved="$watched/b${moved_bottom#"$outside/a"}"
wait_for_line "$work/events" "Created | $deepest_moved"
cpu_after=$(cpu_ticks "$harness_pid")
echo "  its deepest folder reported after $(( $(now_ms) - start )) ms, engine CPU" \
    "$(( (cpu_after - cpu_before) * 1000 / hz )) ms"
