#!/usr/bin/env bash
# Soak run of the watching engine (not part of `make test`): bench/watch_harness watches a tree
# of 100,000 folders while 1,000,000 file operations happen in bursts (create every file, rename
# every second one, delete them all; files spread over random folders). Then it reports the events
# lost, every kernel queue overflow (IN_Q_OVERFLOW, seen by a preloaded probe) and whether
# watching went on after it, the peak memory and the CPU time of the harness. To prove the
# recovery, the harness is paused (SIGSTOP) through the bursts named in STALL, so the kernel queue
# overflows there; events lost in those bursts are counted apart, and every later burst must
# lose none. Nothing of such a burst survives it, so a last burst leaves what an overflow can
# still tell: the harness is paused through the creation of KEPT files, which stay until it has
# caught up, and paused again through their deletion; each owes a "Created" and a "Deleted".
#
# Usage: bench/soak.sh
# Knobs: BUILD_DIR (default build), DIRS (100000), OPERATIONS (1000000), BURSTS (files per burst,
# cycled: "2000 10000 40000 100000"), STALL (burst numbers, default "3"; "" for none), KEPT (files
# of the last burst, default 40000; 0 for none), LATENCY (1.0 s, as in the program), WORK (scratch
# folder, default under TMPDIR), RESULTS (where the summary is kept), KEEP=1 keeps the tree and
# events, HARNESS (a watch_harness to run as it is, such as another build's; default: built here).
# Needs python3, cc and ../shared/bench (the tree generator and burstgen.c) beside the repository.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
here="$repo/bench"
shared="$repo/../shared/bench"
build="${BUILD_DIR:-$repo/build}"
dirs="${DIRS:-100000}"
operations="${OPERATIONS:-1000000}"
read -r -a burst_sizes <<<"${BURSTS:-2000 10000 40000 100000}"
stalled=" ${STALL-3} "
kept="${KEPT:-40000}"
latency="${LATENCY:-1.0}"
work="${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/pathwarden-soak.XXXXXX")}"
results="${RESULTS:-${TMPDIR:-/tmp}/pathwarden-soak-results/run-$(date +%Y%m%d-%H%M%S)}"
for needed in "$shared/watchbench.py" "$shared/burstgen.c"; do
    [[ -f "$needed" ]] || { echo "missing $needed" >&2; exit 2; }
done
mkdir -p "$work" "$results"

harness_pid=
sampler_pid=
cleanup() {
    [[ -n "$sampler_pid" ]] && kill "$sampler_pid" 2>/dev/null
    [[ -n "$harness_pid" ]] && kill "$harness_pid" 2>/dev/null
    wait 2>/dev/null
    if [[ "${KEEP:-}" != 1 ]]; then rm -rf "$work"; fi
}
trap cleanup EXIT

monotonic() { python3 -c 'import time; print(f"{time.monotonic():.3f}")'; }
say() { echo "$*" | tee -a "$results/summary.txt"; }
cpu_seconds() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%.1f", ($14 + $15) / tick }' "/proc/$harness_pid/stat"; }
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$harness_pid/status"; }

# Waits up to $1 seconds for the harness to report a "Created" event for a path starting with $2;
# while waiting it creates a new marker file there every half second ($2 plus a counter).
await_marker() {
    local cap=$1 prefix=$2 from=$3 k=0
    local deadline=$((SECONDS + cap))
    while ((SECONDS < deadline)); do
        : >"$prefix$k"
        k=$((k + 1))
        sleep 0.5
        if grep -qF "Created | $prefix" < <(tail -c +"$((from + 1))" "$work/events.txt"); then
            return 0
        fi
    done
    return 1
}

# Waits until the event output has not grown for 2 s (at most $1 s).
await_quiet() {
    local cap=$1 size last=-1 still=0
    local deadline=$((SECONDS + cap))
    while ((SECONDS < deadline && still < 4)); do
        size=$(stat -c %s "$work/events.txt")
        if ((size == last)); then still=$((still + 1)); else still=0; fi
        last=$size
        sleep 0.5
    done
}

say "Pathwarden soak: $dirs folders, $operations file operations, bursts of ${burst_sizes[*]} files, latency $latency s, harness paused in burst(s)${stalled% }; $kept files kept through paused creations and deleted in paused deletions"
say "kernel $(uname -r); fs.inotify max_queued_events $(cat /proc/sys/fs/inotify/max_queued_events), max_user_watches $(cat /proc/sys/fs/inotify/max_user_watches)"

harness="${HARNESS:-}"
if [[ -z "$harness" ]]; then
    cmake --build "$build" --target watch_harness >/dev/null
    harness="$build/bench/watch_harness"
fi
say "harness: $harness"
cc -O2 -o "$work/burstgen" "$shared/burstgen.c"
cc -O2 -shared -fPIC -o "$work/probe.so" "$here/soak_overflow_probe.c" -ldl

started=$SECONDS
python3 "$shared/watchbench.py" gen --root "$work/tree" --dirs "$dirs" --seed 1 >"$work/tree.json"
say "tree: $(cat "$work/tree.json") made in $((SECONDS - started)) s"
root="$work/tree"
mapfile -t probes < <(python3 -c 'import json,sys; print("\n".join(json.load(open(sys.argv[1]))["probe_dirs"]))' "$root.meta.json")

: >"$results/harness-stderr.txt"
LD_PRELOAD="$work/probe.so" "$harness" --latency "$latency" "$root" \
    >"$work/events.txt" 2>"$results/harness-stderr.txt" &
harness_pid=$!
deadline=$((SECONDS + 900))
until grep -q "initial scan finished" "$results/harness-stderr.txt"; do
    kill -0 "$harness_pid" || { echo "the harness ended during the initial scan" >&2; exit 1; }
    ((SECONDS < deadline)) || { echo "the initial scan did not finish in 900 s" >&2; exit 1; }
    sleep 0.5
done
say "initial scan: $(grep "initial scan finished" "$results/harness-stderr.txt"); RSS $(status_kb VmRSS) kB, CPU $(cpu_seconds) s"
inotify_fd=$(find "/proc/$harness_pid/fd" -lname 'anon_inode:inotify' -printf '%f\n' | head -1)
say "watches after the scan: $(grep -c '^inotify' "/proc/$harness_pid/fdinfo/$inotify_fd")"

(
    while kill -0 "$harness_pid" 2>/dev/null; do
        echo "$(date +%s) $(awk '$1 == "VmRSS:" { print $2 }' "/proc/$harness_pid/status") $(cpu_seconds)"
        sleep 1
    done
) >"$results/samples.txt" 2>/dev/null &
sampler_pid=$!

cpu_before=$(cpu_seconds)
burst_start=$SECONDS
: >"$results/bursts.txt"
made=0
j=0
while ((made < operations)); do
    n=${burst_sizes[j % ${#burst_sizes[@]}]}
    left=$(((operations - made) * 2 / 5)) # each file is 2.5 operations on average
    ((n > left)) && n=$((left > 0 ? left : 1))
    python3 - "$root" "$root.dirs.txt" "$j" "$n" >"$work/burst.txt" <<'PY'
import os, random, sys
root, dir_list, j, n = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
folders = open(dir_list).read().split()
rng = random.Random(j)
out = []
for i in range(n):
    folder = os.path.join(root, rng.choice(folders))
    out.append(f"{folder}/__b{j}_{i}\t{folder}/__r{j}_{i}\t{1 - i % 2}\n")
sys.stdout.write("".join(out))
PY
    from=$(stat -c %s "$work/events.txt")
    stall=0
    [[ "$stalled" == *" $j "* ]] && stall=1
    ((stall)) && kill -STOP "$harness_pid"
    t3=
    read -r t0 _ _ t3 < <("$work/burstgen" "$work/burst.txt")
    ((stall)) && kill -CONT "$harness_pid"
    [[ -n "${t3:-}" ]] || { echo "burstgen failed in burst $j" >&2; exit 1; }
    marker_dir="$root/${probes[j % ${#probes[@]}]}"
    if ! await_marker 180 "$marker_dir/__m${j}_" "$from"; then
        say "burst $j: the marker was not reported within 180 s: watching stopped"
        exit 1
    fi
    echo "$j $n $t0 $t3 $(monotonic) $stall cycle" >>"$results/bursts.txt"
    await_quiet 30
    made=$((made + n + (n + 1) / 2 + n))
    j=$((j + 1))
done
# With the harness paused, creates (or deletes) every file listed in $work/kept.txt, then waits
# until a marker made after them is reported. Sets `stamps` to the first and last CLOCK_MONOTONIC
# stamps, as burstgen prints them.
kept_files_paused() {
    local action=$1
    kill -STOP "$harness_pid"
    read -r -a stamps < <(python3 - "$action" "$work/kept.txt" <<'PY'
import os, sys, time
action, listing = sys.argv[1], sys.argv[2]
paths = open(listing).read().splitlines()
start = time.monotonic()
for path in paths:
    if action == "create":
        os.close(os.open(path, os.O_CREAT | os.O_WRONLY | os.O_EXCL, 0o644))
    else:
        os.unlink(path)
print(f"{start:.6f} {time.monotonic():.6f}")
PY
    )
    kill -CONT "$harness_pid"
    if ! await_marker 180 "$marker_dir/__m${j}${action:0:1}_" "$from"; then
        say "burst $j: the marker after the paused ${action%e}ions was not reported within 180 s: watching stopped"
        exit 1
    fi
}

# The last burst: what happens while the queue is full survives, so an overflow can tell it.
if ((kept > 0)); then
    python3 - "$root" "$root.dirs.txt" "$j" "$kept" >"$work/kept.txt" <<'PY'
import os, random, sys
root, dir_list, j, n = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
folders = open(dir_list).read().split()
rng = random.Random(j)
sys.stdout.write("".join(f"{os.path.join(root, rng.choice(folders))}/__b{j}_{i}\n" for i in range(n)))
PY
    from=$(stat -c %s "$work/events.txt")
    marker_dir="$root/${probes[j % ${#probes[@]}]}"
    kept_files_paused create
    t0=${stamps[0]}
    await_quiet 30
    kept_files_paused delete
    t3=${stamps[1]}
    echo "$j $kept $t0 $t3 $(monotonic) 1 kept" >>"$results/bursts.txt"
    await_quiet 30
    made=$((made + 2 * kept))
    j=$((j + 1))
fi
burst_wall=$((SECONDS - burst_start))
cpu_after=$(cpu_seconds)

# Watching went on: a file in every probe folder and in the root is still reported.
from=$(stat -c %s "$work/events.txt")
continued=yes
for folder in "${probes[@]/#/$root/}" "$root"; do
    await_marker 30 "$folder/__end_" "$from" || continued=no
done

say "bursts: $j bursts, $made operations in $burst_wall s; harness CPU $(awk -v a="$cpu_before" -v b="$cpu_after" -v w="$burst_wall" \
    'BEGIN { printf "%.1f s (%.0f%% of one core on average)", b - a, 100 * (b - a) / w }')"
say "memory: peak RSS (VmHWM) $(status_kb VmHWM) kB, RSS at the end $(status_kb VmRSS) kB; CPU in all $(cpu_seconds) s"
say "highest one-second CPU use: $(awk 'NR > 1 && $1 > t { u = ($3 - c) / ($1 - t); if (u > m) m = u } { t = $1; c = $3 } END { printf "%.0f%%", 100 * m }' "$results/samples.txt")"
say "watching went on after the bursts (every probe folder and the root report a new file): $continued"
say "harness warnings: $(grep -c 'tool tip' "$results/harness-stderr.txt" || true)"
say "overflow recoveries the harness reported: $(grep -c "^Pathwarden: The kernel's event queue overflowed" "$results/harness-stderr.txt" || true)"
grep "^Pathwarden: The kernel's event queue overflowed" "$results/harness-stderr.txt" | sed 's/^/  /' | tee -a "$results/summary.txt" || true
say "main thread, longest block after the initial scan: $(grep -o 'since the scan: [0-9.]* ms' "$results/harness-stderr.txt" | tail -1 | cut -d' ' -f4-) (blocks under 10 ms are not listed)"
set +e
python3 "$here/soak_count.py" "$work/events.txt" "$results/bursts.txt" "$results/harness-stderr.txt" | tee -a "$results/summary.txt"
counted=${PIPESTATUS[0]}
set -e
say "results in $results"
[[ "$continued" == yes && "$counted" == 0 ]]
