#!/usr/bin/env bash
# The service without a display (pathwarden --headless): each match as a journal entry read back
# from a real systemd-journald (in a mount namespace of its own, so the machine's /run stays as it
# is) and as a JSON line, file names with a line feed or a byte that is no UTF-8 kept byte for
# byte; SIGHUP reading the rules and watch paths again; SIGTERM and SIGINT ending it with status
# 0 and no file written; the tray program and a second service refusing beside it.
# Usage: headless.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# The script run in the journal's namespace sources it by its absolute path.
private_journal=$(readlink -f "$(dirname "$0")/private_journal.sh")
# The display is the tray program's only; every service here runs with none.
e2e_setup "$1" no-tray
require_tools python3 sha256sum

# Zones of a fixed offset, with minutes and west of UTC, written out as POSIX wants them (the
# sign reversed): no zone database needed.
east_zone=PWT-5:30
west_zone=PWT+3

# The environment of a service whose HOME is $1: the XDG folders below it, no display, no bus.
# The user's own message pattern rewords Qt's messages but never the "Pathwarden: " lines that
# scripts (and these scenarios) read.
service_environment()
{
    local base=$1
    service_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS
        HOME="$base" XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME="$base/.local/share"
        XDG_CONFIG_HOME="$base/.config" XDG_CACHE_HOME="$base/.cache"
        XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS=/etc/xdg
        QT_MESSAGE_PATTERN='%{time} [%{category}] %{message}')
}

# Starts the service with HOME $1 and the options after it; standard output goes to $1.out,
# standard error to $1.err. Sets service_pid; scenario_cleanup ends it.
start_service()
{
    local base=$1
    shift
    mkdir -p "$base"
    service_environment "$base"
    # As from a terminal: an asynchronous command of a script starts with SIGINT ignored.
    (
        trap - INT
        exec "${service_env[@]}" TZ="${zone:-UTC0}" "$program" --headless "$@" >"$base.out" 2>"$base.err"
    ) &
    service_pid=$!
    service_pids+=("$service_pid")
    service_logs+=("$base.err")
}

# Ends what the scenario started; on a failure prints what the services said.
scenario_cleanup()
{
    local status=$? pid file
    for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        for file in "${service_logs[@]}"; do
            if [ -s "$file" ]; then
                echo "--- $(basename "$file") ---"
                cat -v "$file"
            fi
        done
    fi
    exit "$status"
}

begin_scenario()
{
    service_pids=()
    service_logs=()
    trap scenario_cleanup EXIT
}

# Succeeds once the service has said something on standard error: its start report, which comes
# after its signal handlers are in place.
service_up() { grep -q '^Pathwarden: ' "$1.err"; }

await_service_up()
{
    wait_for 100 service_up "$1" || fail "the service did not report its start"
    kill -0 "$service_pid" 2>/dev/null || fail "the service ended at its start"
}

reports() { grep -c '^Pathwarden: ' "$1.err" || true; }
# Succeeds when the service with HOME $1 has said more than $2 things.
said_more() { [ "$(reports "$1")" -gt "$2" ]; }

# Succeeds when process $1 has an inotify watch on the folder $2 (its inode in the fdinfo).
watches_folder()
{
    local inode
    inode=$(printf '%x' "$(stat -c %i "$2")")
    grep -qs "^inotify wd:[0-9]* ino:$inode " /proc/"$1"/fdinfo/*
}

await_watching_folder()
{
    wait_for 100 watches_folder "$service_pid" "$2" || fail "the service does not watch $2"
}

# Succeeds when the JSON lines in $1 have one for the path $2.
json_has_path()
{
    python3 - "$1" "$2" <<'EOF'
import json, sys
sys.exit(not any(json.loads(line).get("path") == sys.argv[2] for line in open(sys.argv[1])))
EOF
}

# Ends the service with signal $1 and fails unless it ends with status 0.
stop_service()
{
    kill -"$1" "$service_pid"
    local status=0
    wait "$service_pid" || status=$?
    [ "$status" = 0 ] || fail "the service ended with status $status on SIG$1"
}

# What is in the data folder $1, names only, but the lock that a running copy holds.
data_files() { find "$1" -mindepth 1 -not -name 'Pathwarden.lock' -printf '%P %y\n' | sort; }

# Everything of a file a writer could change: contents, size, inode and times.
file_state() { sha256sum "$1" && stat -c '%s %i %Y.%y %Z.%z' "$1"; }

journal_entries_and_json_lines()
{
    begin_scenario
    local unshare_command=(unshare -m --propagation private)
    if [ "$(id -u)" != 0 ]; then
        unshare_command=(unshare -r -m --propagation private)
    fi
    if ! "${unshare_command[@]}" true 2>"$work/unshare.err"; then
        echo "SKIP: no mount namespace for a journal of its own: $(cat "$work/unshare.err")"
        exit 77
    fi
    local journald
    for journald in /lib/systemd/systemd-journald /usr/lib/systemd/systemd-journald ""; do
        if [ -x "$journald" ]; then break; fi
    done
    if [ -z "$journald" ] || ! command -v journalctl >/dev/null; then
        echo "SKIP: systemd-journald or journalctl is not installed"
        exit 77
    fi

    local base=$work/journal
    local watched=$base/Watched
    mkdir -p "$watched" "$base/.local/share"
    printf '%s\n' "$watched/*|Created||||Log Event|" >"$base/.local/share/Pathwarden_rules.dat"
    printf '%s\n' "$watched/" >"$base/.local/share/Pathwarden_paths.txt"
    service_environment "$base"
    service_logs+=("$base.err" "$work/journald.log")

    cat >"$work/in_namespace.sh" <<'EOF'
# Runs in a mount namespace of its own: tmpfs on /run/systemd and /run/log, a systemd-journald
# there, the service beside it, three files made in the watched folder, and the journal's
# entries of the service written to $base.entries. The arguments are the environment command the
# service runs under.
set -euo pipefail
source "$private_journal"
end_started_on_exit
mount_journal_folders
start_private_journald "$journald" "$work/journald.log"
entries() { journalctl --directory=/run/log/journal --no-pager -o json SYSLOG_IDENTIFIER=pathwarden; }
match_entries() { entries | grep -c '"PATHWARDEN_KIND"' || true; }

date +%s >"$work/started"
start_journaled_service "$base.out" "$base.err" "$@" "$program" --headless --json
wait_for 100 watches_folder "$service" "$watched" || fail "the service does not watch $watched"
make_three_files "$watched"
wait_for 100 eval 'test "$(wc -l <"$base.out")" -ge 3' || fail "not three JSON lines: $(cat -v "$base.out")"
wait_for 100 eval 'test "$(match_entries)" -ge 3' ||
    fail "not three match entries in the journal: $(entries | cut -c1-400)"
before=$(entries | wc -l)
stop_journaled_service "$work/service.status"
# The stop entry, sent as the service ended, once journald has taken it in.
wait_for 50 eval 'test "$(entries | wc -l)" -gt "$before"' || true
date +%s >"$work/ended"
entries >"$base.entries"
EOF
    local status=0
    # Backgrounded, so that a stopped scenario ends it (its EXIT trap ends what it started).
    "${unshare_command[@]}" env base="$base" watched="$watched" work="$work" program="$program" \
        journald="$journald" private_journal="$private_journal" TZ="$east_zone" \
        bash "$work/in_namespace.sh" "${service_env[@]}" &
    service_pids+=($!)
    wait $! || status=$?
    [ "$status" = 0 ] || exit "$status"
    [ "$(cat "$work/service.status")" = 0 ] || fail "the service ended with status $(cat "$work/service.status") on SIGTERM"

    PATHWARDEN_E2E_DIR=$(dirname "$0") python3 - "$base" "$watched" "$(cat "$work/started")" "$(cat "$work/ended")" <<'EOF' || fail "see above"
import datetime, json, os, re, sys

sys.path.insert(0, os.environ["PATHWARDEN_E2E_DIR"])
from journal_check import check, finish, log_event_entry, problems, value

base, watched, started, ended = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
folder = os.fsencode(watched)
names = [b"plain.txt", b"line\nfeed.txt", b"bad\xff.txt"]
paths = [folder + b"/" + name for name in names]
def printable(text):
    # What the program shows of a path: control characters as "?".
    return "".join("?" if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F else c for c in text)

def shown(path):
    # Printable text of a path; a byte that is no UTF-8 becomes one replacement character.
    return printable(path.decode("utf-8", errors="replace")).replace("\ufffd", "?")

def shown_matches(text, path):
    # Either "?" or U+FFFD stands for a byte that is no UTF-8.
    return text.replace("\ufffd", "?") == shown(path)

pattern = watched + "/*"

# The JSON lines: one per file, every key, the real text of a name with a line feed, and the
# bytes of a name that is no UTF-8.
lines = open(base + ".out", "rb").read().split(b"\n")
check(lines[-1] == b"", "the JSON output does not end with a line end")
objects = [json.loads(line) for line in lines[:-1]]
check(len(objects) == 3, f"{len(objects)} JSON lines, not 3: {lines}")
json_time = {}
for index, path in enumerate(paths):
    found = [o for o in objects
             if (bytes(o["path_bytes"]) if "path_bytes" in o else o.get("path", "").encode()) == path]
    check(len(found) == 1, f"{len(found)} JSON lines for {path!r}")
    if len(found) != 1:
        continue
    o = found[0]
    keys = {"time", "kind", "path", "rule", "pattern", "action"}
    if index == 2:
        keys.add("path_bytes")
        check(o.get("path_bytes") == list(path), f"path_bytes {o.get('path_bytes')} for {path!r}")
        check(shown_matches(o["path"], path), f"path {o['path']!r} is not the printable form of {path!r}")
    else:
        check(o["path"] == path.decode(), f"path {o['path']!r} for {path!r}")
    check(set(o) == keys, f"keys {sorted(o)} for {path!r}")
    check(o.get("kind") == "Created", f"kind {o.get('kind')!r}")
    check(o.get("rule") == 1 and type(o.get("rule")) is int, f"rule {o.get('rule')!r}")
    check(o.get("pattern") == pattern, f"pattern {o.get('pattern')!r}")
    check(o.get("action") == "Log Event", f"action {o.get('action')!r}")
    time = o.get("time", "")
    check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", time), f"time {time!r}")
    check(time.endswith("+05:30"), f"time {time!r} without the zone's offset +05:30")
    try:
        moment = datetime.datetime.fromisoformat(time).timestamp()
        check(started - 1 <= moment <= ended + 1, f"time {time!r} is outside the run")
    except ValueError:
        problems.append(f"time {time!r} is no ISO 8601 time")
    json_time[path] = time[:10] + " " + time[11:19]

# The journal: every field of each match entry, the path byte for byte.
entries = [json.loads(line) for line in open(base + ".entries", "rb") if line.strip()]
matches = [e for e in entries if "PATHWARDEN_KIND" in e]
others = [e for e in entries if "PATHWARDEN_KIND" not in e]
check(len(matches) == 3, f"{len(matches)} match entries in the journal, not 3")
for path in paths:
    e = log_event_entry(matches, path, pattern.encode(), {"PRIORITY": b"5"})
    if e is None:
        continue
    message = value(e, "MESSAGE")
    m = re.fullmatch(rb"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) \| Created \| (.*)", message or b"")
    check(m, f"MESSAGE {message!r} is no event line")
    if m:
        check(shown_matches(m.group(2).decode(), path), f"MESSAGE {message!r} does not show {path!r}")
        check(m.group(1).decode() == json_time.get(path), f"MESSAGE {message!r} has another time than the JSON line")
check(len(others) >= 2, f"no start and stop entries: {others}")
for e in others[:1] + others[-1:]:
    check(value(e, "PRIORITY") == b"6", f"start or stop entry of priority {value(e, 'PRIORITY')!r}")
    check(not any(f.startswith("PATHWARDEN_") for f in e), f"start or stop entry with fields of a match: {e}")
check(entries and "PATHWARDEN_KIND" not in entries[0], "the first entry is not the start")
check(entries and "PATHWARDEN_KIND" not in entries[-1], "the last entry is not the stop")

# The log file: one line per file, its name printable.
log = open(base + "/pathwarden_log.txt", "rb").read().decode()
log_lines = log.split("\n")
check(log_lines[-1] == "", "the log does not end with a line end")
tails = sorted(line[19:] for line in log_lines[:-1])
check(all(re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", line[:19]) for line in log_lines[:-1]),
      f"log lines without a time: {log_lines}")
check(tails == sorted(" | Created | " + shown(p) for p in paths), f"log lines {log_lines}")

finish()
EOF
}

sighup_reads_the_lists_again()
{
    begin_scenario
    local base=$work/reload
    local first=$base/First second=$base/Second
    local rules=$base/.local/share/Pathwarden_rules.dat paths=$base/.local/share/Pathwarden_paths.txt
    mkdir -p "$first" "$second" "$base/.local/share"
    printf '%s\n' "$first/*|Created||||Log Event|" >"$rules"
    printf '%s\n' "$first/" >"$paths"
    zone=$west_zone start_service "$base" --json
    await_service_up "$base"
    await_watching_folder "$service_pid" "$first"
    : >"$first/before.txt"
    wait_for 100 json_has_path "$base.out" "$first/before.txt" || fail "no JSON line for $first/before.txt"
    watches_folder "$service_pid" "$second" && fail "$second is watched before it is a watch path"

    # A rule and a watch path more: watching starts again, on both folders.
    printf '%s\n' "$first/*|Created||||Log Event|" "$second/*|Created||||Log Event|" >"$rules"
    printf '%s\n' "$first/" "$second/" >"$paths"
    file_state "$rules" >"$work/rules.before"
    file_state "$paths" >"$work/paths.before"
    local said
    said=$(reports "$base")
    kill -HUP "$service_pid"
    wait_for 100 said_more "$base" "$said" || fail "the service said nothing on SIGHUP"
    kill -0 "$service_pid" 2>/dev/null || fail "the service ended on SIGHUP"
    await_watching_folder "$service_pid" "$second"
    await_watching_folder "$service_pid" "$first"
    : >"$second/new.txt"
    : >"$first/still.txt"
    wait_for 100 json_has_path "$base.out" "$second/new.txt" || fail "no JSON line for $second/new.txt"
    wait_for 100 json_has_path "$base.out" "$first/still.txt" || fail "no JSON line for $first/still.txt"

    # The rules only: the first folder's rule now takes .log files only.
    printf '%s\n' "$first/*|Created|.log|||Log Event|" "$second/*|Created||||Log Event|" >"$rules"
    file_state "$rules" >"$work/rules.before"
    said=$(reports "$base")
    kill -HUP "$service_pid"
    wait_for 100 said_more "$base" "$said" || fail "the service said nothing on the second SIGHUP"
    : >"$first/skipped.txt"
    : >"$first/taken.log"
    wait_for 100 json_has_path "$base.out" "$first/taken.log" || fail "no JSON line for $first/taken.log"
    stop_service TERM

    python3 - "$base.out" "$first" "$second" <<'EOF' || fail "see above"
import json, re, sys
out, first, second = sys.argv[1:]
objects = [json.loads(line) for line in open(out)]
got = [(o["path"], o["rule"], o["pattern"]) for o in objects]
wanted = [
    (first + "/before.txt", 1, first + "/*"),
    (second + "/new.txt", 2, second + "/*"),
    (first + "/still.txt", 1, first + "/*"),
    (first + "/taken.log", 1, first + "/*"),
]
problems = []
# The two files made together may come in either order.
if sorted(got) != sorted(wanted) or got[0] != wanted[0] or got[-1] != wanted[-1]:
    problems.append(f"JSON lines {got}, not {wanted}")
for o in objects:
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d-03:00", o["time"]):
        problems.append(f"time {o['time']!r} without the zone's offset -03:00")
for problem in problems:
    print("FAIL:", problem)
sys.exit(1 if problems else 0)
EOF
    # Reading is all the service does with its lists.
    file_state "$rules" | cmp -s "$work/rules.before" - || fail "the rules file changed: $(file_state "$rules")"
    file_state "$paths" | cmp -s "$work/paths.before" - || fail "the watch paths file changed: $(file_state "$paths")"
}

signals_end_it_writing_nothing()
{
    begin_scenario
    local base=$work/signals
    local watched=$base/Watched data_folder=$base/.local/share
    mkdir -p "$watched" "$data_folder"
    printf '%s\n' "$watched/*|Created||||Log Event|" >"$data_folder/Pathwarden_rules.dat"
    printf '%s\n' "$watched/" >"$data_folder/Pathwarden_paths.txt"
    # Older than now, so that a rewrite shows in the times as well.
    touch -d '2001-02-03 04:05:06' "$data_folder/Pathwarden_rules.dat" "$data_folder/Pathwarden_paths.txt"
    file_state "$data_folder/Pathwarden_rules.dat" >"$work/rules.before"
    file_state "$data_folder/Pathwarden_paths.txt" >"$work/paths.before"
    data_files "$data_folder" >"$work/data.before"
    start_service "$base"
    await_service_up "$base"
    await_watching_folder "$service_pid" "$watched"
    stop_service TERM
    file_state "$data_folder/Pathwarden_rules.dat" | cmp -s "$work/rules.before" - || fail "the rules file changed"
    file_state "$data_folder/Pathwarden_paths.txt" | cmp -s "$work/paths.before" - || fail "the watch paths file changed"
    data_files "$data_folder" | cmp -s "$work/data.before" - ||
        fail "the data folder changed: $(data_files "$data_folder" | diff "$work/data.before" - || true)"
    [ ! -s "$base.out" ] || fail "output without --json: $(cat -v "$base.out")"

    # Without any lists the service runs on the defaults, and writes none of them.
    local bare=$work/bare
    start_service "$bare"
    await_service_up "$bare"
    stop_service INT
    for file in Pathwarden_rules.dat Pathwarden_paths.txt; do
        [ ! -e "$bare/.local/share/$file" ] || fail "the service wrote $file"
    done
    [ ! -e "$bare/.config" ] || fail "the service wrote settings: $(find "$bare/.config")"

    # SIGINT ends it as well with the lists there.
    start_service "$base"
    await_service_up "$base"
    stop_service INT
    file_state "$data_folder/Pathwarden_rules.dat" | cmp -s "$work/rules.before" - || fail "the rules file changed"
}

# Prints the id of the visible window named Pathwarden: the tray program's message box, as the
# program shows no other window when the service runs.
message_box() { xdotool search --onlyvisible --name '^Pathwarden$' 2>/dev/null | head -1 | grep .; }

# Presses Return in window $1; succeeds once the tray program has ended.
press_return_in()
{
    # No window manager gives it the focus: the key goes to it after it is given the focus.
    xdotool windowfocus --sync "$1" key --clearmodifiers Return
    sleep 0.3
    program_ended
}

tray_program_refuses_beside_it()
{
    begin_scenario
    local watched=$home/Watched
    mkdir -p "$watched"
    write_rules "$watched/*|Created||||Log Event|"
    write_paths "$watched/"
    local base=$home
    # The same HOME and XDG folders as launch_program gives the tray program: one lock.
    start_service "$base" --json
    await_service_up "$base"
    await_watching_folder "$service_pid" "$watched"
    local service=$service_pid

    launch_program
    wait_for 100 message_box || fail "the tray program showed no window named Pathwarden"
    program_ended && fail "the tray program ended before its message box was dismissed"
    wait_for 50 press_return_in "$(message_box)" || fail "Return did not dismiss the message box"
    wait_for 50 test -s "$work/program.status" || fail "no exit status of the tray program"
    [ "$(cat "$work/program.status")" = 0 ] || fail "the tray program ended with status $(cat "$work/program.status")"
    kill -0 "$service" 2>/dev/null || fail "the service ended beside the tray program"

    # A second service refuses at once.
    local status=0
    service_environment "$base"
    timeout 20 "${service_env[@]}" "$program" --headless --json >"$work/second.out" 2>"$work/second.err" || status=$?
    service_logs+=("$work/second.err")
    [ "$status" = 1 ] || fail "the second service ended with status $status, not 1"
    [ ! -s "$work/second.out" ] || fail "the second service wrote: $(cat -v "$work/second.out")"
    kill -0 "$service" 2>/dev/null || fail "the service ended beside the second one"

    # The first still watches.
    : >"$watched/after.txt"
    wait_for 100 json_has_path "$base.out" "$watched/after.txt" || fail "the service no longer acts on events"
    stop_service TERM
}

run_scenario "journal entries and JSON lines, every field, names with a line feed or no UTF-8" 40 journal_entries_and_json_lines
run_scenario "SIGHUP reading the rules and watch paths again" 30 sighup_reads_the_lists_again
run_scenario "SIGTERM and SIGINT ending it with status 0, no file written" 30 signals_end_it_writing_nothing
run_scenario "the tray program and a second service refusing beside it" 30 tray_program_refuses_beside_it
e2e_finish
