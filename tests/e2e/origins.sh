#!/usr/bin/env bash
# The service (pathwarden --headless --json) with pathwarden-origin beside it, as root: the service
# and its writers run as an ordinary uid, each scenario in a mount namespace of its own with a
# private systemd-journald (as headless.sh has it). The JSON lines, the match entries and the alert
# entries name the executable, pid and command line of the user's own writers; another uid's
# process by its uid only; nothing of a folder the service's user may not read. Without the helper
# everything is as before; the helper coming late, going and coming back is followed while the
# service runs.
# Usage: origins.sh PATH_TO_PATHWARDEN [PATH_TO_PATHWARDEN_ORIGIN]
# The helper is taken from beside the program unless it is given.
set -euo pipefail
here=$(readlink -f "$(dirname "$0")")
self=$here/$(basename "$0")
# shellcheck source=lib.sh
source "$here/lib.sh"

owner=12345
neighbour=23456
words="A file was made:"

as_user() { setpriv --reuid "$1" --regid "$1" --clear-groups "${@:2}"; }

# ---- Outside the namespaces -------------------------------------------------------------------

outer_setup()
{
    program=$(readlink -f "$1")
    helper=$(readlink -f "${2:-$(dirname "$program")/pathwarden-origin}")
    if [ "$(id -u)" != 0 ]; then
        echo "SKIP: the helper needs root (fanotify), and the writers run as other uids"
        exit 77
    fi
    require_tools setpriv unshare python3 journalctl
    [ -x "$helper" ] || fail "no pathwarden-origin at $helper: build it, or pass it as the second argument"
    for journald in /lib/systemd/systemd-journald /usr/lib/systemd/systemd-journald ""; do
        if [ -x "$journald" ]; then break; fi
    done
    if [ -z "$journald" ]; then
        echo "SKIP: systemd-journald is not installed"
        exit 77
    fi
    if ! as_user "$owner" test -x "$program"; then
        echo "SKIP: uid $owner cannot run $program (a folder on the way is closed to it)"
        exit 77
    fi
    work=$(mktemp -d)
    chmod 0755 "$work"
    trap 'rm -rf "$work"' EXIT
    trap 'exit 143' TERM INT HUP
    if ! unshare -m --propagation private true 2>"$work/unshare.err"; then
        echo "SKIP: no mount namespace for a journal of its own: $(cat "$work/unshare.err")"
        exit 77
    fi
    write_holder "$work/hold.py"
    write_check "$work/check.py"
}

# The writers are left unreaped until their events are reported: the kernel then still answers
# for the process, so what the helper can name does not depend on how fast it read the event.
# (bench/origin_events.sh measures writers reaped at once.)
write_holder()
{
    cat >"$1" <<'EOF'
# Runs the command after the pid file, writes its pid there, and reaps it only on SIGTERM; ends
# with the command's status.
import os, signal, subprocess, sys

pid_file = sys.argv[1]
child = subprocess.Popen(sys.argv[2:], stdin=subprocess.DEVNULL)
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
with open(pid_file + ".new", "w") as f:
    f.write(f"{child.pid}\n")
os.rename(pid_file + ".new", pid_file)
signal.sigwait({signal.SIGTERM})
status = child.wait()
sys.exit(status if status >= 0 else 128 - status)
EOF
}

# The checks of every scenario: one expectation per path (a JSON object per line of the file
# expected):
#   {"path": P, "writer": {"pid": N, "executable": E, "command_line": [...]}}  the user's own process
#   {"path": P, "other_user": UID}                                             another uid's process
#   {"path": P, "none": true}                                                  no origin at all
#   {"prefix": P, "unseen": [paths]}        no event under P, no word of the paths in the journal
write_check()
{
    cat >"$1" <<'EOF'
import json, os, pwd, sys

sys.path.insert(0, os.environ["PATHWARDEN_E2E_DIR"])
from journal_check import check, finish, value

out, entries_file, expected_file, owner, words = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
objects = [json.loads(line) for line in open(out)]
entries = [json.loads(line) for line in open(entries_file, "rb") if line.strip()]
expectations = [json.loads(line) for line in open(expected_file)]
origin_fields = ("PATHWARDEN_ORIGINS", "PATHWARDEN_ORIGIN1_PID", "PATHWARDEN_ORIGIN1_EXE",
                 "PATHWARDEN_ORIGIN1_CMDLINE", "PATHWARDEN_ORIGIN1_UID")


def values(entry, field):
    """Every value of a field as bytes, in order: journalctl gives a repeated field as a list."""
    v = entry.get(field)
    if v is None:
        return []
    if isinstance(v, list) and not all(isinstance(b, int) for b in v):
        return [value({"f": each}, "f") for each in v]
    return [value(entry, field)]


def user_of(uid):
    try:
        return pwd.getpwuid(uid).pw_name
    except KeyError:
        return None


def origin_line(origin):
    """The words after the path in an alert, for the one origin expected."""
    if "writer" in origin:
        return f" by {origin['writer']['executable']} (pid {origin['writer']['pid']})"
    if "other_user" in origin:
        return f" by a process of uid {origin['other_user']} (another user)"
    return ""


def check_json_origin(o, e, path):
    origins = o.get("origins")
    if "none" in e:
        check(set(o) == {"time", "kind", "path", "rule", "pattern", "action"},
              f"keys {sorted(o)} of a JSON line for {path} made with no helper")
        return
    check(isinstance(origins, list) and len(origins) == 1, f"origins {origins!r} for {path}, not one")
    if not isinstance(origins, list) or len(origins) != 1:
        return
    origin = origins[0]
    if "other_user" in e:
        wanted = {"uid": e["other_user"], "gap": "other-user"}
        if user_of(e["other_user"]):
            wanted["user"] = user_of(e["other_user"])
        check(origin == wanted, f"origin {origin} for {path}, not {wanted}")
        return
    writer = e["writer"]
    wanted = {"pid": writer["pid"], "uid": owner, "executable": writer["executable"],
              "command_line": writer["command_line"]}
    if user_of(owner):
        wanted["user"] = user_of(owner)
    # A writer that had ended when the helper looked (it is left unreaped) keeps its pid and
    # executable; its command line may be gone.
    ended = {key: v for key, v in wanted.items() if key != "command_line"}
    check(origin in (wanted, {**wanted, "gap": "ended"}, {**ended, "gap": "ended"}),
          f"origin {origin} for {path}, not {wanted}")


def check_journal_origin(entry, e, path):
    got = {field: values(entry, field) for field in origin_fields}
    none = {field: [] for field in origin_fields}
    if "none" in e:
        wanted = [none]
    elif "other_user" in e:
        # An unknown value is left out.
        wanted = [{**none, "PATHWARDEN_ORIGINS": [b"1"], "PATHWARDEN_ORIGIN1_UID": [str(e["other_user"]).encode()]}]
    else:
        writer = e["writer"]
        known = {**none, "PATHWARDEN_ORIGINS": [b"1"], "PATHWARDEN_ORIGIN1_PID": [str(writer["pid"]).encode()],
                 "PATHWARDEN_ORIGIN1_EXE": [writer["executable"].encode()],
                 "PATHWARDEN_ORIGIN1_UID": [str(owner).encode()]}
        wanted = [{**known, "PATHWARDEN_ORIGIN1_CMDLINE": cmdline}
                  for cmdline in ([" ".join(writer["command_line"]).encode()], [])]
    check(got in wanted, f"origin fields {got} in an entry for {path}, not {wanted[0]}")


alerts = [e for e in entries if "PATHWARDEN_KIND" in e and value(e, "PRIORITY") == b"4"]
matches = [e for e in entries if "PATHWARDEN_KIND" in e and value(e, "PRIORITY") == b"5"]
for e in expectations:
    if "unseen" in e:
        prefix = e["prefix"]
        check(not [o for o in objects if o.get("path", "").startswith(prefix)], f"JSON lines under {prefix}")
        check(not [x for x in entries if (value(x, "PATHWARDEN_PATH") or b"").startswith(prefix.encode())],
              f"match entries under {prefix}")
        for path in e["unseen"]:
            check(not [x for x in entries if path.encode() in (value(x, "MESSAGE") or b"")], f"{path} in the journal")
        continue
    path = e["path"]
    lines = [o for o in objects if o.get("path") == path]
    check(lines, f"no JSON line for {path}")
    for o in lines:
        check_json_origin(o, e, path)
    mine = [x for x in matches if value(x, "PATHWARDEN_PATH") == path.encode()]
    check(len(mine) == len(lines), f"{len(mine)} match entries for {path}, but {len(lines)} JSON lines")
    for entry in mine:
        check_journal_origin(entry, e, path)
    created = [o for o in lines if o.get("kind") == "Created" and o.get("action") == "Display Alert"]
    shown = [x for x in alerts if value(x, "PATHWARDEN_PATH") == path.encode()]
    check(len(shown) == len(created), f"{len(shown)} alert entries for {path}, not {len(created)}")
    for entry in shown:
        wanted = f"Pathwarden Alert! {words} {path}{origin_line(e)}".encode()
        check(value(entry, "MESSAGE") == wanted, f"alert {value(entry, 'MESSAGE')!r}, not {wanted!r}")
        check_journal_origin(entry, e, path)
finish()
EOF
}

# Runs the scenario $1 (a function defined below) in a mount namespace of its own, with a
# folder of its own.
in_namespace()
{
    trap 'kill "$inner" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
    local status=0
    mkdir -m 0755 "$work/$1"
    unshare -m --propagation private env work="$work/$1" tools="$work" program="$program" helper="$helper" \
        journald="$journald" bash "$self" --in-namespace "$1" &
    inner=$!
    wait "$inner" || status=$?
    exit "$status"
}

# ---- Inside a namespace -----------------------------------------------------------------------

# Sets up what every scenario has: a private journald, the watched folder W owned by the owner
# with a source file for cp beside it, the owner's home, and the rules: Log Event on created and
# modified files under W, and Display Alert on created ones.
inner_setup()
{
    # shellcheck source=private_journal.sh
    source "$here/private_journal.sh"
    end_started_on_exit
    trap end_scenario EXIT
    mount_journal_folders
    start_private_journald "$journald" "$work/journald.log"
    home=$work/home
    watched=$work/watched
    run_folder=$work/run
    origin_socket=$run_folder/origin.socket
    mkdir -p "$home/.local/share" "$home/runtime" "$watched" "$run_folder" "$work/sources"
    chmod 0700 "$home/runtime"
    printf '%s\n' "$watched/*|Created||||Log Event|" "$watched/*|Modified||||Log Event|" \
        "$watched/*|Created||||Display Alert|$words" >"$home/.local/share/Pathwarden_rules.dat"
    printf '%s\n' "$watched/" >"$home/.local/share/Pathwarden_paths.txt"
    echo source >"$work/sources/original"
    chown -R "$owner:$owner" "$home" "$watched"
    : >"$work/expected"
    writers=0
    helper_pid=
}

# Shows what the service, the helper and journald said when the scenario failed, then ends what
# it started, keeping its exit status.
end_scenario()
{
    local status=$? file
    # Under set -e a failing step here would end the trap before what was started is ended.
    set +e
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        for file in "$work/service.err" "$work/helper.log" "$work/journald.log"; do
            if [ -s "$file" ]; then
                echo "--- $(basename "$file") ---"
                cat -v "$file"
            fi
        done
    fi
    # end_started takes the status to exit with from $?.
    (exit "$status")
    end_started
}

# Starts pathwarden-origin on $origin_socket. Exits 77 when the kernel refuses fanotify.
start_helper()
{
    # A stopped helper leaves its socket behind; a new one makes it anew.
    local before
    # shellcheck disable=SC2034 # read by the eval below
    before=$(socket_inode)
    "$helper" --socket "$origin_socket" >>"$work/helper.log" 2>&1 &
    helper_pid=$!
    remember_started "$helper_pid"
    # shellcheck disable=SC2016 # expanded by the eval, at each try
    wait_for 100 eval '[ "$(socket_inode)" != "$before" ]' || true
    if ! kill -0 "$helper_pid" 2>/dev/null; then
        if grep -q 'fanotify refused' "$work/helper.log"; then
            echo "SKIP: $(cat "$work/helper.log")"
            exit 77
        fi
        fail "pathwarden-origin ended at its start"
    fi
}

socket_inode() { stat -c '%i %z' "$origin_socket" 2>/dev/null || echo none; }

stop_helper()
{
    kill -TERM "$helper_pid"
    wait "$helper_pid" || true
    forget_started "$helper_pid"
    helper_pid=
}

# Starts the service as the owner with a home of its own; its JSON lines go to service.out.
start_service()
{
    start_journaled_service "$work/service.out" "$work/service.err" \
        env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$home" \
        XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
        XDG_CACHE_HOME="$home/.cache" XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS=/etc/xdg TZ=UTC0 \
        PATHWARDEN_ORIGIN_SOCKET="$origin_socket" \
        setpriv --reuid "$owner" --regid "$owner" --clear-groups "$program" --headless --json
    wait_for 100 watches_folder "$service" "$watched" || fail "the service does not watch $watched"
}

service_alive() { kill -0 "$service" 2>/dev/null || fail "the service ended"; }

connected_line() { echo "Pathwarden: Connected to pathwarden-origin ($origin_socket): events name the process behind them."; }
lost_line() { echo "Pathwarden: Lost pathwarden-origin ($origin_socket): events carry no origin until it is back."; }
# How often the service said the line $1 on standard error.
times_said() { grep -cxF -- "$1" "$work/service.err" || true; }

said_at_least() { [ "$(times_said "$1")" -ge "$2" ]; }

# Waits until the service has said the line $1 $2 times.
await_said()
{
    wait_for 100 said_at_least "$1" "$2" || fail "the service did not say \"$1\" ($2 times)"
}

# Runs the command after $1 as the uid $1, unreaped until release_writer. Sets writer_pid (the
# command's own: setpriv execs it).
start_writer()
{
    local pid_file=$work/writer-$((writers += 1)).pid
    python3 "$tools/hold.py" "$pid_file" setpriv --reuid "$1" --regid "$1" --clear-groups "${@:2}" &
    holder=$!
    remember_started "$holder"
    wait_for 50 test -s "$pid_file" || fail "the writer $2 did not start"
    writer_pid=$(cat "$pid_file")
}

release_writer()
{
    local status=0
    kill -TERM "$holder"
    wait "$holder" || status=$?
    forget_started "$holder"
    [ "$status" = 0 ] || fail "the writer ended with status $status"
}

json_has_path() { grep -qF "\"path\":\"$1\"" "$work/service.out"; }

# Waits for a JSON line of every path after $1 (a writer's name).
await_json_lines()
{
    local path
    for path in "${@:2}"; do
        wait_for 100 json_has_path "$path" || fail "no JSON line for $path ($1)"
    done
}

# Appends an expectation for the checks (see write_check).
expect()
{
    python3 -c 'import json, sys; print(json.dumps(json.loads(sys.argv[1])))' "$1" >>"$work/expected"
}

# Expects every event of the path $1 to name the writer that ran the command after it.
expect_writer()
{
    local executable
    executable=$(readlink -f "$(command -v "$2")")
    python3 -c '
import json, sys
path, pid, executable, *arguments = sys.argv[1:]
print(json.dumps({"path": path, "writer": {"pid": int(pid), "executable": executable, "command_line": arguments}}))
' "$1" "$writer_pid" "$executable" "${@:2}" >>"$work/expected"
}

# Runs `touch $2` as the owner and expects it named by whatever $1 says: writer, none.
owner_touches()
{
    start_writer "$owner" touch "$2"
    await_json_lines touch "$2"
    release_writer
    case $1 in
        writer) expect_writer "$2" touch "$2" ;;
        none) expect "{\"path\": \"$2\", \"none\": true}" ;;
    esac
}

# Ends with a marker file made by the uid $1 in the folder $2: events come in order, so once its
# alert entry is in the journal every earlier one is. Then stops the service (status 0 wanted),
# reads the journal and checks every expectation.
finish_and_check()
{
    local marker=$2/zz-end
    start_writer "$1" touch "$marker"
    await_json_lines marker "$marker"
    release_writer
    wait_for 100 alert_entries_for "$marker" || fail "no alert entry for $marker in the journal"
    service_alive
    stop_journaled_service "$work/service.status"
    [ "$(cat "$work/service.status")" = 0 ] || fail "the service ended with status $(cat "$work/service.status")"
    journal_entries >"$work/entries"
    PATHWARDEN_E2E_DIR=$here python3 "$tools/check.py" "$work/service.out" "$work/entries" "$work/expected" \
        "$owner" "$words" || fail "see above"
}

journal_entries() { journalctl --directory=/run/log/journal --no-pager -o json SYSLOG_IDENTIFIER=pathwarden "$@"; }
alert_entries_for() { journal_entries PRIORITY=4 PATHWARDEN_PATH="$1" | grep -q .; }

# ---- The scenarios ----------------------------------------------------------------------------

own_writers_named_inside()
{
    inner_setup
    # Written to by the script below; made before the service starts, so that the script's
    # write is its only event.
    echo before >"$watched/existing"
    chown "$owner:$owner" "$watched/existing"
    start_helper
    start_service
    await_said "$(connected_line)" 1

    owner_touches writer "$watched/touched"

    start_writer "$owner" cp "$work/sources/original" "$watched/copied"
    await_json_lines cp "$watched/copied"
    release_writer
    expect_writer "$watched/copied" cp "$work/sources/original" "$watched/copied"

    # A script of its own: three files made, one that is there written to.
    # shellcheck disable=SC2016 # the script's own words
    printf '%s\n' 'for name in one two three; do echo "$name" >"$1/script-$name"; done' \
        'echo more >>"$1/existing"' >"$work/sources/writer.sh"
    local files=("$watched/script-one" "$watched/script-two" "$watched/script-three" "$watched/existing")
    start_writer "$owner" sh "$work/sources/writer.sh" "$watched"
    await_json_lines sh "${files[@]}"
    release_writer
    local file
    for file in "${files[@]}"; do
        expect_writer "$file" sh "$work/sources/writer.sh" "$watched"
    done
    finish_and_check "$owner" "$watched"
}

other_user_by_uid_only_inside()
{
    inner_setup
    local shared=$watched/shared private=$watched/private
    mkdir "$shared" "$private"
    chmod 1777 "$shared"
    chown "$neighbour:$neighbour" "$private"
    chmod 0700 "$private"
    start_helper
    start_service
    await_said "$(connected_line)" 1

    start_writer "$neighbour" touch "$shared/theirs"
    await_json_lines touch "$shared/theirs"
    release_writer
    expect "{\"path\": \"$shared/theirs\", \"other_user\": $neighbour}"

    # shellcheck disable=SC2016 # expanded by that shell
    start_writer "$neighbour" sh -c 'echo secret >"$1/hidden"; mkdir "$1/inner"; : >"$1/inner/deeper"' sh "$private"
    release_writer
    expect "{\"prefix\": \"$private/\", \"unseen\": [\"$private/hidden\", \"$private/inner/deeper\"]}"
    finish_and_check "$neighbour" "$shared"
}

late_going_and_back_inside()
{
    inner_setup
    start_service
    # No helper yet: everything as before.
    owner_touches none "$watched/before"
    [ "$(times_said "$(connected_line)")" = 0 ] || fail "the service said it connected with no helper"
    [ "$(times_said "$(lost_line)")" = 0 ] || fail "the service said it lost a helper it never had"

    start_helper
    await_said "$(connected_line)" 1
    owner_touches writer "$watched/arrived"

    stop_helper
    await_said "$(lost_line)" 1
    service_alive
    owner_touches none "$watched/gone"

    start_helper
    await_said "$(connected_line)" 2
    service_alive
    owner_touches writer "$watched/back"
    finish_and_check "$owner" "$watched"
    [ "$(times_said "$(connected_line)")" = 2 ] || fail "the service said it connected $(times_said "$(connected_line)") times, not 2"
    [ "$(times_said "$(lost_line)")" = 1 ] || fail "the service said it lost the helper $(times_said "$(lost_line)") times, not 1"
}

own_writers_named() { in_namespace own_writers_named_inside; }
other_user_by_uid_only() { in_namespace other_user_by_uid_only_inside; }
late_going_and_back() { in_namespace late_going_and_back_inside; }

if [ "${1:-}" = --in-namespace ]; then
    "$2"
    exit 0
fi

outer_setup "$@"
run_scenario "the user's own writers named by executable, pid and command line: JSON, match entries, alerts" 60 \
    own_writers_named
run_scenario "another user's process by uid only in a shared folder, nothing from its private one" 60 \
    other_user_by_uid_only
run_scenario "no helper: as before; the helper coming late, going and coming back while the service runs" 60 \
    late_going_and_back
e2e_finish
