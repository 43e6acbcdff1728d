#!/usr/bin/env bash
# Watching a fleet: two machines, each a mount and host name namespace with a machine id, a
# systemd-journald, the service and a systemd-journal-upload of its own, send their journals to one
# systemd-journal-remote over 127.0.0.1; there one query shows every machine's events, each with
# every PATHWARDEN_* field, its path byte for byte (a line feed, a byte that is no UTF-8), and the
# host name and machine id that tell the machines apart. Nothing of this machine's /run, journal,
# host name or machine id is touched.
# Usage: fleet.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# The script run in each machine's namespace sources it by its absolute path.
private_journal=$(readlink -f "$(dirname "$0")/private_journal.sh")

program=$(readlink -f "$1")
[ -x "$program" ] || fail "no program at $1"
require_tools python3 journalctl hostname mount timeout

# Prints the first of the given programs that is there.
first_of()
{
    local candidate
    for candidate in "$@"; do
        if [ -x "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}
journald=$(first_of /lib/systemd/systemd-journald /usr/lib/systemd/systemd-journald) ||
    { echo "SKIP: systemd-journald is not installed"; exit 77; }
remote=$(first_of /lib/systemd/systemd-journal-remote /usr/lib/systemd/systemd-journal-remote) ||
    { echo "SKIP: systemd-journal-remote is not installed (package systemd-journal-remote)"; exit 77; }
upload=$(first_of /lib/systemd/systemd-journal-upload /usr/lib/systemd/systemd-journal-upload) ||
    { echo "SKIP: systemd-journal-upload is not installed (package systemd-journal-remote)"; exit 77; }
# Each machine's journald takes its id from /etc/machine-id: a file of the namespace's own is bound
# over it, which needs one there to bind over.
[ -f /etc/machine-id ] || { echo "SKIP: no /etc/machine-id to bind a machine's own id over"; exit 77; }

work=$(mktemp -d)
chmod 0755 "$work"
machines=(fleet-a fleet-b)
machine_pids=()
remote_pid=

cleanup()
{
    local status=$? pid file
    trap '' PIPE
    # What the cleanup has to say goes to standard output; bash's notes on the jobs it ends do not.
    exec 2>/dev/null
    for pid in "${machine_pids[@]}" $remote_pid; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        for file in "$work"/*.err "$work"/*.log; do
            if [ -s "$file" ]; then
                echo "--- $(basename "$file") ---"
                cat -v "$file"
            fi
        done
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

unshare_command=(unshare -m -u --propagation private)
if [ "$(id -u)" != 0 ]; then
    unshare_command=(unshare -r -m -u --propagation private)
fi
if ! "${unshare_command[@]}" true 2>"$work/unshare.err"; then
    echo "SKIP: no mount and host name namespace for a machine: $(cat "$work/unshare.err")"
    exit 77
fi

# The collector: a journal-remote on a free port of 127.0.0.1, writing below $work/collected. A
# port found free can be taken before journal-remote binds it, so a few are tried.
collected=$work/collected
mkdir -p "$collected"
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
remote_gone() { ! kill -0 "$remote_pid" 2>/dev/null; }
remote_settled() { port_open "$port" || remote_gone; }
for _ in 1 2 3; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    # Its own messages on its standard error, not in a journal.
    SYSTEMD_LOG_TARGET=console "$remote" --listen-http="127.0.0.1:$port" --output="$collected/" \
        >"$work/journal-remote.log" 2>&1 &
    remote_pid=$!
    wait_for 100 remote_settled || fail "journal-remote did not listen on port $port"
    if ! remote_gone && port_open "$port"; then break; fi
    wait "$remote_pid" || true
    remote_pid=
    grep -qi 'in use' "$work/journal-remote.log" || fail "journal-remote ended at its start"
done
[ -n "$remote_pid" ] || fail "journal-remote found no free port"

cat >"$work/machine.sh" <<'EOF'
# One machine of the fleet, in a mount and host name namespace of its own: tmpfs on /run/systemd,
# /run/log and /var/log/journal, its host name and machine id, a journald, a journal-upload to the
# collector, and the service watching a folder where three files are made. It ends once the
# collector has what it sent ($work/done), or after a bound.
set -euo pipefail
source "$private_journal"
end_started_on_exit
mount_journal_folders
echo "$machine_id" >"$work/$name.machine-id"
mount --bind "$work/$name.machine-id" /etc/machine-id 2>"$work/$name.mount.err" || {
    echo "SKIP: no machine id could be bound over /etc/machine-id: $(cat "$work/$name.mount.err")"
    exit 77
}
hostname "$name"

start_private_journald "$journald" "$work/$name.journald.log"
# As the unit runs it, following the journal, but with its cursor kept in the test's folder.
SYSTEMD_LOG_TARGET=console "$upload" --url="http://127.0.0.1:$port" --save-state="$work/$name.state" \
    >"$work/$name.upload.log" 2>&1 &
upload_pid=$!
remember_started "$upload_pid"

start_journaled_service "$work/$name.out" "$work/$name.err" "$@" "$program" --headless
echo "$service" >"$work/$name.pid"
wait_for 100 grep -q '^Pathwarden: the service watches' "$work/$name.err" ||
    fail "$name: the service did not report that it watches"
wait_for 100 watches_folder "$service" "$watched" || fail "$name: the service does not watch $watched"
make_three_files "$watched"
: >"$work/$name.made"

wait_for 600 test -e "$work/done" || fail "$name: the collector did not get this machine's events in time"
stop_journaled_service "$work/$name.status"
kill -0 "$upload_pid" 2>/dev/null || fail "$name: journal-upload ended before it was stopped"
EOF

# Each machine's service has a HOME of its own with the XDG folders below it, no display, no bus.
started=$(now)
for index in "${!machines[@]}"; do
    name=${machines[$index]}
    home=$work/$name
    watched=$home/Watched
    data=$home/.local/share
    mkdir -p "$watched" "$data" "$home/runtime"
    chmod 0700 "$home/runtime"
    printf '%s\n' "$watched/*|Created||||Log Event|" >"$data/Pathwarden_rules.dat"
    printf '%s\n' "$watched/" >"$data/Pathwarden_paths.txt"
    machine_id=$(python3 -c 'import uuid; print(uuid.uuid4().hex)')
    echo "$machine_id" >"$work/$name.id"
    timeout -k 5 90 "${unshare_command[@]}" env name="$name" machine_id="$machine_id" work="$work" \
        watched="$watched" program="$program" journald="$journald" upload="$upload" port="$port" \
        private_journal="$private_journal" bash "$work/machine.sh" \
        env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$data" \
        XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS=/etc/xdg &
    machine_pids+=($!)
done

# Waits for both machines to have made their files; a machine that ends before is waited for and
# its status passed on (77 when it could not be set up here).
machine_ended()
{
    local index=$1 status=0
    kill -0 "${machine_pids[$index]}" 2>/dev/null && return 1
    wait "${machine_pids[$index]}" || status=$?
    [ "$status" = 77 ] && exit 77
    fail "${machines[$index]} ended with status $status before it made its files"
}
for index in "${!machines[@]}"; do
    for _ in $(seq 300); do
        [ -e "$work/${machines[$index]}.made" ] && break
        machine_ended "$index" || true
        sleep 0.1
    done
    [ -e "$work/${machines[$index]}.made" ] || fail "${machines[$index]} did not make its files in time"
done

# The query of the fleet's events, on the collector.
collected_events() { journalctl --directory="$collected" --no-pager -o json PATHWARDEN_KIND=Created; }
all_arrived() { [ "$(collected_events | wc -l)" -ge $((3 * ${#machines[@]})) ]; }
wait_for 300 all_arrived || fail "the collector got $(collected_events | wc -l) of $((3 * ${#machines[@]})) events"
: >"$work/done"
for index in "${!machines[@]}"; do
    status=0
    wait "${machine_pids[$index]}" || status=$?
    [ "$status" = 0 ] || fail "${machines[$index]} ended with status $status"
    [ "$(cat "$work/${machines[$index]}.status")" = 0 ] ||
        fail "the service on ${machines[$index]} ended with status $(cat "$work/${machines[$index]}.status") on SIGTERM"
done
machine_pids=()
# Read once journal-remote has closed its files.
kill -TERM "$remote_pid"
status=0
wait "$remote_pid" || status=$?
remote_pid=
[ "$status" = 0 ] || fail "journal-remote ended with status $status on SIGTERM"

collected_events >"$work/collected.json"
journalctl --directory="$collected" --no-pager PATHWARDEN_KIND=Created >"$work/collected.txt"
arguments=()
for name in "${machines[@]}"; do
    arguments+=("$name" "$(cat "$work/$name.id")" "$(cat "$work/$name.pid")" "$work/$name/Watched")
done
PATHWARDEN_E2E_DIR=$(dirname "$0") python3 - "$work/collected.json" "$work/collected.txt" "${arguments[@]}" <<'EOF' || fail "see above"
import json, os, sys

sys.path.insert(0, os.environ["PATHWARDEN_E2E_DIR"])
from journal_check import check, finish, log_event_entry, value

collected, shown, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
machines = [rest[i:i + 4] for i in range(0, len(rest), 4)]

entries = [json.loads(line) for line in open(collected, "rb") if line.strip()]
check(len(entries) == 3 * len(machines), f"{len(entries)} events collected, not {3 * len(machines)}")
for name, machine_id, pid, watched in machines:
    folder = os.fsencode(watched)
    for file in [b"plain.txt", b"line\nfeed.txt", b"bad\xff.txt"]:
        path = folder + b"/" + file
        machine = {"_HOSTNAME": name.encode(), "_MACHINE_ID": machine_id.encode(), "_PID": pid.encode()}
        e = log_event_entry(entries, path, folder + b"/*", machine)
        if e is None:
            continue
        message = value(e, "MESSAGE")
        check(isinstance(message, bytes) and b" | Created | " in message, f"MESSAGE {message!r} for {path!r}")

# What the plain query prints shows each machine by its host name.
text = open(shown, "rb").read().decode(errors="replace")
for name, *_ in machines:
    lines = [line for line in text.splitlines() if f" {name} pathwarden[" in line]
    check(len(lines) == 3, f"{len(lines)} lines of {name} in the query's output, not 3:\n{text}")

finish()
EOF
echo "ok: ${#machines[@]} machines' events collected by journal-remote over 127.0.0.1 ($(since "$started") s)"
