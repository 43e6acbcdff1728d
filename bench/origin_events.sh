#!/usr/bin/env bash
# How often the service's events name the process behind them, and what the helper adds to a
# writer's time (not part of `make test`). Run as root: the helper needs fanotify, and the service
# and the writers run as an ordinary uid, as a desktop user's would. Everything runs in a mount
# namespace of its own with a private systemd-journald (as tests/e2e/headless.sh has it), so the
# machine's journal is left alone; the journal's rate limit is off there, so nothing is dropped.
#
# 1. Attribution: the service (pathwarden --headless --json, Display Alert on created, modified,
#    renamed and deleted files) with pathwarden-origin beside it; short-lived writers as in
#    bench/origin_attribution.sh (touch, cp, sh -c 'echo x > f', mv, rm, and a shell loop writing
#    many files), each started through setpriv as WRITER_UID and reaped by this shell at once, as
#    programs are. Per writer kind, the share of JSON lines, journal match entries and alert
#    entries (warnings) that carry the right executable. At rest, then with both cores busy.
# 2. Cost: wall time of CREATES file creates by one python3 process (os.open O_CREAT|O_WRONLY,
#    os.close) as WRITER_UID in a watched folder: with no service, with the service alone (no
#    helper) and with the service and the helper; median of COST_RUNS runs. "All reported" is from
#    the first create until the service had written a JSON line for every file (its 1 s batch
#    window included) and journald had its last alert.
#
# Usage: sudo bench/origin_events.sh
# Knobs: BUILD_DIR (default build), WRITER_UID (12345), REPS (writers per kind, 200),
#        SCRIPT_REPS (runs of the loop writer, 3), SCRIPT_FILES (files per loop run, 1000),
#        CREATES (10000), COST_RUNS (5), TMPDIR (where the watched folder goes, default /tmp),
#        KEEP_LOGS=1 keeps the JSON lines and journal entries.
# The service's output, its home and the journal live on tmpfs: a file on the watched filesystem
# would add fanotify events to the helper's work.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
self="$repo/bench/$(basename "${BASH_SOURCE[0]}")"
build="${BUILD_DIR:-$repo/build}"
program="$build/bin/pathwarden"
helper="$build/bin/pathwarden-origin"
uid=${WRITER_UID:-12345}
reps=${REPS:-200}
script_reps=${SCRIPT_REPS:-3}
script_files=${SCRIPT_FILES:-1000}
creates=${CREATES:-10000}
cost_runs=${COST_RUNS:-5}
# The system interpreter: a per-user one under /root is out of the writer uid's reach.
python=/usr/bin/python3

# ---- Outside the namespace ------------------------------------------------------------------

if [ "${1:-}" != --in-namespace ]; then
    [ "$(id -u)" = 0 ] || { echo "run as root (the helper needs fanotify)" >&2; exit 2; }
    for file in "$program" "$helper" "$python"; do
        [ -x "$file" ] || { echo "missing $file" >&2; exit 2; }
    done
    journald=
    for candidate in /lib/systemd/systemd-journald /usr/lib/systemd/systemd-journald; do
        if [ -x "$candidate" ]; then journald=$candidate; break; fi
    done
    [ -n "$journald" ] || { echo "systemd-journald is not installed" >&2; exit 2; }
    setpriv --reuid "$uid" --regid "$uid" --clear-groups test -x "$program" ||
        { echo "uid $uid cannot run $program (a folder on the way is closed to it)" >&2; exit 2; }
    work=$(mktemp -d "${TMPDIR:-/tmp}/pathwarden-origin-events.XXXXXX")
    out=$(mktemp -d /dev/shm/pathwarden-origin-events.XXXXXX)
    chmod 0755 "$work" "$out"
    cleanup() {
        rm -rf "$work"
        if [ -n "${KEEP_LOGS:-}" ]; then echo "logs kept in $out" >&2; else rm -rf "$out"; fi
    }
    trap cleanup EXIT
    status=0
    unshare -m --propagation private env work="$work" out="$out" journald="$journald" \
        bash "$self" --in-namespace || status=$?
    exit "$status"
fi

# ---- Inside the namespace -------------------------------------------------------------------

# shellcheck source=../tests/e2e/private_journal.sh
source "$repo/tests/e2e/private_journal.sh"
end_started_on_exit
mount_journal_folders
# No rate limit: the bench counts entries, and journald would drop a burst's.
if [ -f /etc/systemd/journald.conf ]; then
    printf '[Journal]\nStorage=volatile\nRateLimitIntervalSec=0\n' >"$out/journald.conf"
    mount --bind "$out/journald.conf" /etc/systemd/journald.conf
else
    echo "warning: no /etc/systemd/journald.conf to stand in for: journald keeps its rate limit" >&2
fi
start_private_journald "$journald" "$out/journald.log"

as_uid() { setpriv --reuid "$uid" --regid "$uid" --clear-groups "$@"; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
owned_dir() { mkdir -p "$1" && chown "$uid:$uid" "$1"; }
journal() { journalctl --directory=/run/log/journal --no-pager -o json SYSLOG_IDENTIFIER=pathwarden "$@"; }

watched=$work/watched
home=$out/home
# Sockets in a folder of their own: the service watches the folder for the helper's socket.
mkdir "$out/run"
socket=$out/run/origin.socket
owned_dir "$watched"
owned_dir "$home"
owned_dir "$home/.local"
owned_dir "$home/.local/share"
owned_dir "$home/runtime"
chmod 0700 "$home/runtime"
for kind in Created Modified Renamed Deleted; do
    echo "$watched/*|$kind||||Display Alert|$kind:"
done >"$home/.local/share/Pathwarden_rules.dat"
echo "$watched/" >"$home/.local/share/Pathwarden_paths.txt"
chown -R "$uid:$uid" "$home/.local/share"

helper_pid=
start_helper() {
    rm -f "$socket"
    "$helper" --socket "$socket" 2>>"$out/helper.err" &
    helper_pid=$!
    remember_started "$helper_pid"
    wait_for 100 test -S "$socket" || { echo "the helper made no socket"; cat "$out/helper.err"; exit 1; }
}
stop_helper() {
    kill "$helper_pid"
    wait "$helper_pid" || true
    forget_started "$helper_pid"
}

# Starts the service as the writer uid, asking the helper at $1 (a path with nothing there: none),
# its JSON lines to $2; waits until it watches every folder, and, with a helper, until it is
# connected.
start_program() {
    local helper_socket=$1 json=$2
    start_journaled_service "$json" "$json.err" env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/.local/share" \
        XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" TZ=UTC0 \
        PATHWARDEN_ORIGIN_SOCKET="$helper_socket" \
        setpriv --reuid "$uid" --regid "$uid" --clear-groups "$program" --headless --json
    wait_for 600 grep -q '^Pathwarden: the service watches' "$json.err" ||
        { echo "the service did not start"; cat "$json.err"; exit 1; }
    if [ "$helper_socket" = "$socket" ]; then
        wait_for 100 grep -q '^Pathwarden: Connected to pathwarden-origin' "$json.err" ||
            { echo "the service did not connect to the helper"; cat "$json.err"; exit 1; }
    fi
}
stop_program() { stop_journaled_service "$out/program.status"; }

# Makes a file as the writer uid and waits until its JSON line and its alert are out: events are
# reported in order, so every earlier one is too.
drain() { # folder, JSON lines
    local sentinel=$1/zz-sentinel-$RANDOM
    as_uid touch "$sentinel"
    wait_for 1200 grep -qF "\"path\":\"$sentinel\"" "$2" || echo "warning: the drain marker never came" >&2
    wait_for 600 eval 'journal PRIORITY=4 PATHWARDEN_PATH="$sentinel" | grep -q .' ||
        echo "warning: the drain marker's alert never reached the journal" >&2
}

echo "Command: sudo BUILD_DIR=$build WRITER_UID=$uid REPS=$reps SCRIPT_REPS=$script_reps" \
    "SCRIPT_FILES=$script_files CREATES=$creates COST_RUNS=$cost_runs TMPDIR=${TMPDIR:-/tmp}" \
    "bench/origin_events.sh"
echo "Kernel $(uname -r), $(nproc) cores, watched folder on $(df --output=fstype "$work" | tail -1)" \
    "($work); service and writers as uid $uid; private systemd-journald, no rate limit"
echo

# ---- 1. Attribution -------------------------------------------------------------------------

sh_exe=$(readlink -f "$(command -v sh)")
# What the writers move, delete or copy is made before the service starts.
for phase in rest loaded; do
    dir=$watched/$phase
    owned_dir "$dir"
    as_uid sh -c "cd '$dir' && echo x > cpsrc && for i in \$(seq $reps); do : > mvsrc_\$i; : > rm_\$i; done \
        && for k in \$(seq $script_reps); do mkdir s\$k; done"
done

run_writers() { # phase
    local dir=$watched/$1 i k started
    started=$(now)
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
    echo "$1: writers ran for $(elapsed "$started" "$(now)") s" >>"$out/phases.txt"
    drain "$dir" "$out/attribution.jsonl"
}

start_helper
start_program "$socket" "$out/attribution.jsonl"
run_writers rest
busy=()
for _ in 1 2; do
    sh -c 'while :; do :; done' &
    busy+=($!)
    remember_started $!
done
run_writers loaded
for pid in "${busy[@]}"; do
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    forget_started "$pid"
done
stop_program
stop_helper
journal >"$out/attribution.entries"

echo "## Attribution (share of each writer kind's outputs that carry the right executable)"
echo
"$python" - "$out" "$watched" "$reps" "$script_reps" "$script_files" "$sh_exe" <<'PY'
import json, os, re, sys
from collections import Counter

out, watched = sys.argv[1], sys.argv[2]
reps, script_reps, script_files = map(int, sys.argv[3:6])
sh_exe = sys.argv[6]
kinds = [  # name, writer, pattern of the paths it changes, right executable, files it changes
    ("touch", "touch f", r"/t_\d+$", "/usr/bin/touch", reps),
    ("cp", "cp src f", r"/cp_\d+$", "/usr/bin/cp", reps),
    ("sh echo", "sh -c 'echo x > f'", r"/sh_\d+$", sh_exe, reps),
    ("mv", "mv a b", r"/(mvsrc|mv)_\d+$", "/usr/bin/mv", reps),
    ("rm", "rm f", r"/rm_\d+$", "/usr/bin/rm", reps),
    ("sh loop", f"sh -c 'for i in $(seq {script_files}); do echo > f$i; done'", r"/s\d+/f\d+$", sh_exe,
     script_reps * script_files),
]


def field_values(entry, field):
    """A journal field's values as text, in order (journalctl gives a repeated field as a list)."""
    v = entry.get(field)
    if v is None:
        return []
    if isinstance(v, list) and v and all(isinstance(b, int) for b in v):
        return [bytes(v).decode(errors="replace")]
    if isinstance(v, list):
        return [bytes(x).decode(errors="replace") if isinstance(x, list) else x for x in v]
    return [v]


lines = [json.loads(line) for line in open(os.path.join(out, "attribution.jsonl"))]
entries = [json.loads(line) for line in open(os.path.join(out, "attribution.entries"), "rb") if line.strip()]
entries = [e for e in entries if "PATHWARDEN_KIND" in e]
for e in entries:
    e["path"] = field_values(e, "PATHWARDEN_PATH")[0]


def pct(n, d):
    return f"{100 * n / d:.1f}%" if d else "-"


print("| load | writer | files | JSON lines | JSON: right exe | match entries | entries: right exe"
      " | alerts | alerts: by right exe | JSON: any origin | JSON: other exe | event kinds |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|")
for phase, load in (("rest", "at rest"), ("loaded", "2 busy loops")):
    prefix = f"{watched}/{phase}/"
    for name, writer, pattern, exe, files in kinds:
        def mine(path):
            return path.startswith(prefix) and re.search(pattern, path)
        json_lines = [o for o in lines if mine(o.get("path", ""))]
        json_right = sum(any(x.get("executable") == exe for x in o.get("origins", [])) for o in json_lines)
        json_any = sum("origins" in o for o in json_lines)
        json_other = sum(any(x.get("executable") not in (None, exe) for x in o.get("origins", []))
                         for o in json_lines)
        matches = [e for e in entries if e.get("PRIORITY") == "5" and mine(e["path"])]
        match_right = sum(exe in field_values(e, "PATHWARDEN_EXE") for e in matches)
        alerts = [e for e in entries if e.get("PRIORITY") == "4" and mine(e["path"])]
        alert_right = sum(f" by {exe} (pid " in field_values(e, "MESSAGE")[0] for e in alerts)
        print(f"| {load} | `{writer}` | {files} | {len(json_lines)} | {pct(json_right, len(json_lines))}"
              f" | {len(matches)} | {pct(match_right, len(matches))} | {len(alerts)} | {pct(alert_right, len(alerts))}"
              f" | {pct(json_any, len(json_lines))} | {pct(json_other, len(json_lines))}"
              f" | {', '.join(f'{k} {n}' for k, n in Counter(o['kind'] for o in json_lines).most_common())} |")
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
reported() { # folder, JSON lines: succeeds once every file has its JSON line and the last its alert
    [ "$(grep -cF "\"path\":\"$1/f" "$2" || true)" -ge "$creates" ] &&
        journal PRIORITY=4 PATHWARDEN_PATH="$1/f$((creates - 1))" | grep -q .
}

cpu_seconds() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / tick }' "/proc/$1/stat"; }

declare -A wall delivered service_cpu helper_cpu
for run in $(seq "$cost_runs"); do
    owned_dir "$watched/cost-none-$run"
    owned_dir "$watched/cost-engine-$run"
    owned_dir "$watched/cost-helper-$run"
done
for run in $(seq "$cost_runs"); do
    wall[none]+="$(create_files "$watched/cost-none-$run" "$creates") "
done
cost_config() { # name, helper socket, helper pid (none: no helper)
    local run dir started
    start_program "$2" "$out/cost-$1.jsonl"
    local service_before helper_before=0
    for run in $(seq "$cost_runs"); do
        dir=$watched/cost-$1-$run
        service_before=$(cpu_seconds "$service")
        if [ -n "$3" ]; then helper_before=$(cpu_seconds "$3"); fi
        started=$(now)
        wall[$1]+="$(create_files "$dir" "$creates") "
        wait_for 3000 reported "$dir" "$out/cost-$1.jsonl" || echo "warning: not every create of $dir was reported" >&2
        delivered[$1]+="$(elapsed "$started" "$(now)") "
        service_cpu[$1]+="$(elapsed "$service_before" "$(cpu_seconds "$service")") "
        if [ -n "$3" ]; then helper_cpu[$1]+="$(elapsed "$helper_before" "$(cpu_seconds "$3")") "; fi
    done
    stop_program
}
cost_config engine "$out/run/no-helper.socket" ""
start_helper
cost_config helper "$socket" "$helper_pid"
stop_helper

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { tr ' ' '\n' | grep . | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f–%.3f", lo, hi }'; }

echo "## Cost"
echo
echo "$creates file creates by one python3 process as uid $uid, median of $cost_runs runs (range); CPU" \
    "seconds from the first create until all were reported (journald's own not counted)."
echo
echo "| watching | creates wall s (median) | range | all reported s (median) | service CPU s (median) | helper CPU s (median) |"
echo "|---|---|---|---|---|---|"
echo "| none | $(median <<<"${wall[none]}") | $(spread <<<"${wall[none]}") | - | - | - |"
echo "| service alone (no helper) | $(median <<<"${wall[engine]}") | $(spread <<<"${wall[engine]}")" \
    "| $(median <<<"${delivered[engine]}") | $(median <<<"${service_cpu[engine]}") | - |"
echo "| service + pathwarden-origin | $(median <<<"${wall[helper]}") | $(spread <<<"${wall[helper]}")" \
    "| $(median <<<"${delivered[helper]}") | $(median <<<"${service_cpu[helper]}") | $(median <<<"${helper_cpu[helper]}") |"
if [ -s "$out/helper.err" ]; then
    echo
    echo "Helper standard error (last lines):"
    tail -5 "$out/helper.err" | sed 's/^/    /'
fi
