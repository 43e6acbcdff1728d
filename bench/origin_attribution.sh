#!/usr/bin/env bash
# How often pathwarden-origin names the process behind a change, and what it costs (not part of
# `make test`). Run as root: the helper needs fanotify, and the writers and the client run as an
# ordinary uid so the helper treats them as a desktop user's programs.
#
# 1. Attribution: short-lived writers (touch, cp, sh -c 'echo x > f', mv, rm, and a shell loop
#    writing many files), each started through setpriv as WRITER_UID in a folder owned by that
#    uid and reaped by this shell as usual, with one client of the same uid watching the folder.
#    Counted per writer kind: reports with the executable (and with the right one), with the
#    command line, with the uid only, with nothing. At rest, then with both cores kept busy.
# 2. Cost: wall time of CREATES file creates by one python3 process (os.open O_CREAT|O_WRONLY,
#    os.close) with no watcher, with the inotify engine alone (watch_harness) and with the helper
#    plus one client; then the helper's CPU time and memory idle and through a burst of BURST
#    files created, renamed and deleted, and whether any report was lost.
#
# Usage: bench/origin_attribution.sh
# Knobs: BUILD_DIR (default build), WRITER_UID (12345), REPS (writers per kind, 200),
#        SCRIPT_REPS (runs of the loop writer, 3), SCRIPT_FILES (files per loop run, 1000),
#        CREATES (10000), COST_RUNS (5, the median is shown), BURST (100000), IDLE (seconds, 10),
#        TMPDIR (where the watched folders go, default /tmp), KEEP_LOGS=1 keeps the reports received.
# The client's and the harness's output go to /dev/shm: a file on the watched filesystem would
# add one fanotify event per report to the helper's work.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
helper="$build/bin/pathwarden-origin"
client="$build/tests/origin/origin_client"
harness="$build/bench/watch_harness"
uid=${WRITER_UID:-12345}
reps=${REPS:-200}
script_reps=${SCRIPT_REPS:-3}
script_files=${SCRIPT_FILES:-1000}
creates=${CREATES:-10000}
cost_runs=${COST_RUNS:-5}
burst=${BURST:-100000}
idle=${IDLE:-10}
# The system interpreter: a per-user one under /root is out of the writer uid's reach.
python=/usr/bin/python3

[ "$(id -u)" = 0 ] || { echo "run as root (the helper needs fanotify)" >&2; exit 2; }
for program in "$helper" "$client" "$harness" "$python"; do
    [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwarden-origin-bench.XXXXXX")
out=$(mktemp -d /dev/shm/pathwarden-origin-bench.XXXXXX)
chmod 0755 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
    if [ -n "${KEEP_LOGS:-}" ]; then echo "logs kept in $out" >&2; else rm -rf "$out"; fi
}
trap cleanup EXIT

as_uid() { setpriv --reuid "$uid" --regid "$uid" --clear-groups "$@"; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
forget() { # stops one process this script started and drops it from the cleanup list
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    local kept=() pid
    for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    pids=("${kept[@]}")
}
owned_dir() { mkdir -p "$1" && chown "$uid:$uid" "$1"; }

helper_pid=
start_helper() {
    local socket=$work/sock-$RANDOM
    "$helper" --socket "$socket" 2>>"$out/helper.err" &
    helper_pid=$!
    pids+=("$helper_pid")
    for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done
    [ -S "$socket" ] || { echo "the helper made no socket"; cat "$out/helper.err"; exit 1; }
    helper_socket=$socket
}
client_pid=
start_client() { # folder, output file
    as_uid "$client" --socket "$helper_socket" --watch "$1" >"$2" 2>>"$out/client.err" &
    client_pid=$!
    pids+=("$client_pid")
    for _ in $(seq 200); do grep -q '"accepted"' "$2" 2>/dev/null && break; sleep 0.05; done
    grep -q '"accepted": true' "$2" || { echo "the client was not accepted"; cat "$2" "$out/client.err"; exit 1; }
}
drain() { # folder, output file: reports come in order, so a last file's report means all came
    local sentinel="$1/zz-sentinel-$RANDOM"
    as_uid touch "$sentinel"
    for _ in $(seq 1200); do grep -qF "\"$sentinel\"" "$2" && break; sleep 0.05; done
    grep -qF "\"$sentinel\"" "$2" || echo "warning: the drain marker never arrived" >&2
}
cpu_seconds() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / tick }' "/proc/$1/stat"; }
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

echo "Command: sudo BUILD_DIR=$build WRITER_UID=$uid REPS=$reps SCRIPT_REPS=$script_reps" \
    "SCRIPT_FILES=$script_files CREATES=$creates COST_RUNS=$cost_runs BURST=$burst IDLE=$idle" \
    "TMPDIR=${TMPDIR:-/tmp} bench/origin_attribution.sh"
echo "Kernel $(uname -r), $(nproc) cores, watched folders on $(df --output=fstype "$work" | tail -1)" \
    "($work), writers and client as uid $uid"
echo

# ---- 1. Attribution -------------------------------------------------------------------------

sh_exe=$(readlink -f "$(command -v sh)")
attribution_phase() { # label
    local label=$1 dir=$work/attr-$1 log=$out/attr-$1.jsonl i k
    owned_dir "$dir"
    # Files the writers move, delete or copy are made before the client listens.
    as_uid sh -c "cd '$dir' && echo x > cpsrc && for i in \$(seq $reps); do : > mvsrc_\$i; : > rm_\$i; done \
        && for k in \$(seq $script_reps); do mkdir s\$k; done"
    start_client "$dir" "$log"
    local started; started=$(now)
    cd "$dir"
    for i in $(seq "$reps"); do as_uid touch "t_$i"; done
    for i in $(seq "$reps"); do as_uid cp cpsrc "cp_$i"; done
    for i in $(seq "$reps"); do as_uid sh -c "echo x > sh_$i"; done
    for i in $(seq "$reps"); do as_uid mv "mvsrc_$i" "mv_$i"; done
    for i in $(seq "$reps"); do as_uid rm "rm_$i"; done
    for k in $(seq "$script_reps"); do
        (cd "s$k" && as_uid sh -c "for i in \$(seq $script_files); do echo > f\$i; done")
    done
    cd /
    drain "$dir" "$log"
    echo "$label: writers ran for $(elapsed "$started" "$(now)") s" >>"$out/phases.txt"
    forget "$client_pid"
}

start_helper
attribution_phase rest
busy=()
for _ in 1 2; do sh -c 'while :; do :; done' & busy+=($!); pids+=($!); done
attribution_phase loaded
for pid in "${busy[@]}"; do forget "$pid"; done
forget "$helper_pid"

echo "## Attribution (reports per writer kind; share of that kind's reports)"
echo
"$python" - "$out" "$reps" "$script_reps" "$script_files" "$sh_exe" <<'PY'
import json, os, re, sys
from collections import Counter
out, reps, script_reps, script_files, sh_exe = sys.argv[1], *map(int, sys.argv[2:5]), sys.argv[5]
kinds = [  # name, writer, pattern of the paths it changes, right executable, files it touches
    ("touch", "touch f", r"/t_\d+$", "/usr/bin/touch", reps),
    ("cp", "cp src f", r"/cp_\d+$", "/usr/bin/cp", reps),
    ("sh echo", "sh -c 'echo x > f'", r"/sh_\d+$", sh_exe, reps),
    ("mv", "mv a b", r"/(mvsrc|mv)_\d+$", "/usr/bin/mv", reps),
    ("rm", "rm f", r"/rm_\d+$", "/usr/bin/rm", reps),
    (f"sh loop x{script_files}", f"sh -c 'for i in $(seq {script_files}); do echo > f$i; done'",
     r"/s\d+/f\d+$", sh_exe, script_reps * script_files),
]
def pct(n, d):
    return f"{100 * n / d:.1f}%" if d else "-"
print("| load | writer | runs | reports | files reported | exe | right exe | cmdline | uid only (no exe) | nothing | reasons |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for phase, load in (("rest", "at rest"), ("loaded", "2 busy loops")):
    reports = []
    overflow = 0
    for line in open(os.path.join(out, f"attr-{phase}.jsonl")):
        r = json.loads(line)
        if "overflow" in r:
            overflow += 1
        elif "path" in r:
            reports.append(r)
    for name, writer, pattern, exe, files in kinds:
        mine = [r for r in reports if re.search(pattern, r["path"])]
        n = len(mine)
        paths = {re.sub(r"/mvsrc_", "/mv_", r["path"]) for r in mine}
        with_exe = sum("exe" in r for r in mine)
        right = sum(r.get("exe") == exe for r in mine)
        with_cmd = sum("cmdline" in r for r in mine)
        uid_only = sum("uid" in r and "exe" not in r for r in mine)
        nothing = sum("uid" not in r and "exe" not in r for r in mine)
        reasons = Counter(r.get("reason", "none") for r in mine)
        runs = script_reps if name.startswith("sh loop") else reps
        print(f"| {load} | `{writer}` | {runs} | {n} | {len(paths)}/{files} | {pct(with_exe, n)} | {pct(right, n)}"
              f" | {pct(with_cmd, n)} | {pct(uid_only, n)} | {pct(nothing, n)}"
              f" | {', '.join(f'{k} {v}' for k, v in reasons.most_common())} |")
    wrong = Counter(r.get("exe") for name, _, pattern, exe, _ in kinds for r in reports
                    if re.search(pattern, r["path"]) and "exe" in r and r["exe"] != exe)
    if wrong or overflow:
        print(f"| {load} | other executables named: {dict(wrong) or 'none'}; overflow messages: {overflow} |"
              " | | | | | | | | |")
PY
echo
sed 's/^/Note: /' "$out/phases.txt"
echo

# ---- 2. Cost --------------------------------------------------------------------------------

create_files() { # folder, count: prints the seconds the creates took
    as_uid "$python" - "$1" "$2" <<'PY'
import os, sys, time
folder, count = sys.argv[1], int(sys.argv[2])
started = time.perf_counter()
for i in range(count):
    os.close(os.open(f"{folder}/f{i}", os.O_WRONLY | os.O_CREAT, 0o644))
print(f"{time.perf_counter() - started:.3f}")
PY
}
wait_lines() { # file, pattern, count, timeout seconds: waits until that many lines match
    local deadline=$(( $(date +%s) + $4 ))
    while [ "$(grep -c -- "$2" "$1" 2>/dev/null || true)" -lt "$3" ] && [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 0.02
    done
}
mkdir -p "$work/home"
declare -A wall delivered
for run in $(seq "$cost_runs"); do
    dir=$work/cost-none-$run; owned_dir "$dir"
    wall[none]+="$(create_files "$dir" "$creates") "

    dir=$work/cost-inotify-$run; owned_dir "$dir"
    env HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
        "$harness" --latency 1.0 "$dir" >"$out/harness-$run.txt" 2>"$out/harness-$run.err" &
    pid=$!; pids+=("$pid")
    for _ in $(seq 200); do grep -q '^watching' "$out/harness-$run.err" && break; sleep 0.05; done
    started=$(now)
    wall[inotify]+="$(create_files "$dir" "$creates") "
    wait_lines "$out/harness-$run.txt" "^Created | $dir/f" "$creates" 60
    delivered[inotify]+="$(elapsed "$started" "$(now)") "
    forget "$pid"

    dir=$work/cost-helper-$run; owned_dir "$dir"
    start_helper
    start_client "$dir" "$out/cost-client-$run.jsonl"
    started=$(now)
    wall[helper]+="$(create_files "$dir" "$creates") "
    wait_lines "$out/cost-client-$run.jsonl" '"kind": "c"' "$creates" 60
    delivered[helper]+="$(elapsed "$started" "$(now)") "
    forget "$client_pid"
    forget "$helper_pid"
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { tr ' ' '\n' | grep . | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f–%.3f", lo, hi }'; }

echo "## Cost"
echo
echo "$creates file creates, one python3 process (os.open O_WRONLY|O_CREAT, os.close) as uid $uid," \
    "median of $cost_runs runs (range); \"all delivered\" is from the first create until the watcher" \
    "had every creation (the harness waits its 1.0 s latency, as the program does)."
echo
echo "| watcher | creates wall s (median) | range | all delivered s (median) |"
echo "|---|---|---|---|"
echo "| none | $(median <<<"${wall[none]}") | $(spread <<<"${wall[none]}") | - |"
echo "| inotify engine alone (watch_harness) | $(median <<<"${wall[inotify]}") | $(spread <<<"${wall[inotify]}") | $(median <<<"${delivered[inotify]}") |"
echo "| pathwarden-origin + 1 client | $(median <<<"${wall[helper]}") | $(spread <<<"${wall[helper]}") | $(median <<<"${delivered[helper]}") |"
echo

# The helper's own CPU and memory, idle and through a burst.
dir=$work/burst; owned_dir "$dir"
log=$out/burst.jsonl
start_helper
start_client "$dir" "$log"
sleep 2
cpu_before=$(cpu_seconds "$helper_pid")
sleep "$idle"
cpu_idle=$(elapsed "$cpu_before" "$(cpu_seconds "$helper_pid")")
rss_idle=$(status_kb "$helper_pid" VmRSS)
hwm_idle=$(status_kb "$helper_pid" VmHWM)

cpu_before=$(cpu_seconds "$helper_pid")
started=$(now)
stages=$(as_uid "$python" - "$dir" "$burst" <<'PY'
import os, sys, time
folder, count = sys.argv[1], int(sys.argv[2])
times = []
t = time.perf_counter()
for i in range(count):
    os.close(os.open(f"{folder}/f{i}", os.O_WRONLY | os.O_CREAT, 0o644))
times.append(time.perf_counter() - t); t = time.perf_counter()
for i in range(count):
    os.rename(f"{folder}/f{i}", f"{folder}/g{i}")
times.append(time.perf_counter() - t); t = time.perf_counter()
for i in range(count):
    os.unlink(f"{folder}/g{i}")
times.append(time.perf_counter() - t)
print(" ".join(f"{x:.2f}" for x in times))
PY
)
written=$(now)
# Reports may still be coming: wait until none came for 2 s (reports may have been dropped, so
# the expected count is no stopping rule), then for a last marker file.
last=-1 quiet=0
for _ in $(seq 3000); do
    count=$(wc -l <"$log")
    if [ "$count" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
    [ "$quiet" -ge 10 ] && break
    last=$count
    sleep 0.2
done
quiet_at=$(awk -v t="$(now)" 'BEGIN { printf "%.3f", t - 2 }')
drain "$dir" "$log"
done_at=$quiet_at
cpu_burst=$(elapsed "$cpu_before" "$(cpu_seconds "$helper_pid")")
rss_after=$(status_kb "$helper_pid" VmRSS)
hwm_burst=$(status_kb "$helper_pid" VmHWM)
forget "$client_pid"
forget "$helper_pid"

read -r t_create t_rename t_delete <<<"$stages"
echo "pathwarden-origin with one client (uid $uid) watching one folder; its mark covers the whole" \
    "filesystem, so changes made elsewhere on it meanwhile are read, filtered out and counted in its CPU time:"
echo
echo "| phase | helper CPU s | VmRSS KiB | VmHWM KiB | notes |"
echo "|---|---|---|---|---|"
echo "| idle ${idle} s | $cpu_idle | $rss_idle | $hwm_idle | |"
echo "| burst of $burst files: created, renamed, deleted | $cpu_burst | $rss_after (after) | $hwm_burst |" \
    "writer: create ${t_create} s, rename ${t_rename} s, delete ${t_delete} s; last report after $(elapsed "$started" "$done_at") s" \
    "($(elapsed "$written" "$done_at") s after the writer ended) |"
echo
"$python" - "$log" "$burst" "$dir" <<'PY'
import json, sys
from collections import Counter
log, burst, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
kinds, overflows, dropped, attributed = Counter(), 0, 0, 0
for line in open(log):
    r = json.loads(line)
    if "overflow" in r:
        overflows += 1
        dropped += int(r.get("dropped", 0) or 0)
    elif "path" in r and "/zz-sentinel-" not in r["path"]:
        kinds[r["kind"]] += 1
        attributed += "exe" in r
names = {"c": "created", "m": "moved from", "t": "moved to", "d": "deleted", "w": "written", "a": "attributes"}
print("| report kind | received | expected |")
print("|---|---|---|")
for k in "cmtdwa":
    expected = str(burst) if k in "cmtd" else "(extra)"
    print(f"| {names[k]} | {kinds[k]} | {expected} |")
total = sum(kinds[k] for k in "cmtd")
print(f"| **create+move+delete** | **{total}** | **{4 * burst}** |")
print()
print(f"Overflow messages: {overflows} (reports dropped for the client: {dropped});"
      f" missing create/move/delete reports: {4 * burst - total}; reports naming the executable: "
      f"{attributed} of {sum(kinds.values())}.")
PY
if [ -s "$out/helper.err" ]; then
    echo
    echo "Helper standard error (last lines):"
    tail -5 "$out/helper.err" | sed 's/^/    /'
fi
