#!/usr/bin/env bash
# Display Alert in the service: a desktop notification through a stand-in notification service
# on a session bus of the test's own. One event gives one notification with the alert's words and
# the path as plain text (a name with markup is escaped for a service that reads markup); a storm
# of events gives one notification per delivery that says how many matched, not thousands.
# Usage: notifications.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
in_own_session_bus "$@"
require_tools gdbus /usr/bin/python3
if ! /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null; then
    echo "SKIP: python3-gi is not installed"
    exit 77
fi
program=$1
work=$(mktemp -d)
home=$work/home
data=$home/.local/share
watched=$home/incoming
notes=$work/notes.jsonl
mkdir -p "$data" "$watched" "$work/runtime"
chmod 0700 "$work/runtime"
pids=()
cleanup()
{
    local status=$? pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        echo "--- service ---" && cat -v "$work/service.err" 2>/dev/null
        echo "--- notifications ---" && cat "$notes" 2>/dev/null
    fi
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

printf '%s\n' "$watched/*|Created||||Display Alert|New file in incoming!" >"$data/Pathwarden_rules.dat"
printf '%s\n' "$watched/" >"$data/Pathwarden_paths.txt"

/usr/bin/python3 "$(dirname "$0")/notification_host.py" "$notes" 2>"$work/host.err" &
pids+=($!)
wait_for 100 gdbus call --session --dest org.freedesktop.Notifications \
    --object-path /org/freedesktop/Notifications --method org.freedesktop.Notifications.GetCapabilities ||
    fail "the stand-in notification service did not start"

env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$work/runtime" "$program" --headless >/dev/null 2>"$work/service.err" &
pids+=($!)
wait_for 100 grep -q '^Pathwarden: the service watches' "$work/service.err" || fail "the service did not start"

notes_count() { [ -f "$notes" ] && wc -l <"$notes" || echo 0; }

# One event: one notification, every character of the name as it is.
# A name cannot hold "/", but markup needs none to deceive: bold, an entity, an attribute.
name='<b>urgent<b> &amp; <a href="x">.sh'
: >"$watched/$name"
wait_for 100 eval '[ "$(notes_count)" -ge 1 ]' || fail "no notification for one new file"
/usr/bin/python3 - "$notes" "$watched/$name" <<'PY' || fail "the notification of one event is wrong"
import html, json, sys
note = json.loads(open(sys.argv[1], encoding="utf-8").readline())
assert note["app_name"] == "Pathwarden", note
assert note["summary"] == "Pathwarden Alert!", note
# The service reads markup: what the user is to read as text comes escaped.
assert note["body"] == html.escape("New file in incoming!\n" + sys.argv[2]), note["body"]
assert note["urgency"] == 2, note
PY
echo "ok - one event, one notification, its markup escaped"

# A storm: 3,000 files at once. Each delivery gives one notification with its count, and the
# counts add up to every file.
: >"$notes"
/usr/bin/python3 - "$watched" <<'PY'
import os, sys
for i in range(3000):
    os.close(os.open(os.path.join(sys.argv[1], f"storm-{i}.sh"), os.O_WRONLY | os.O_CREAT, 0o600))
PY
counted() {
    /usr/bin/python3 - "$notes" <<'PY'
import json, re, sys
total = 0
for line in open(sys.argv[1], encoding="utf-8"):
    body = json.loads(line)["body"]
    found = re.match(r"(\d+) events matched alert rules at once", body)
    total += int(found.group(1)) if found else 1
print(total)
PY
}
wait_for 300 eval '[ "$(counted)" -ge 3000 ]' || fail "the storm's notifications count $(counted) events, not 3000"
[ "$(counted)" -eq 3000 ] || fail "the storm's notifications count $(counted) events, not 3000"
[ "$(notes_count)" -le 10 ] || fail "the storm gave $(notes_count) notifications"
grep -q 'The journal lists every one' "$notes" || fail "the storm's notification does not point to the journal"
echo "ok - 3000 events gave $(notes_count) notification(s)"
