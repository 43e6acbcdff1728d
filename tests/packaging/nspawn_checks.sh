#!/usr/bin/env bash
# Run by check_nspawn.sh inside a freshly booted Debian 12 container, as root: installs
# /root/checks/pathwarden.deb and uses it as an administrator would, each step judged here.
# Every wait is for a condition (a journal entry, a unit's state), bounded so that a fault fails
# instead of hanging.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive SYSTEMD_PAGER='' SYSTEMD_COLORS=0
checks=/root/checks
step_started=$SECONDS

fail() {
    echo "FAIL: $*"
    exit 1
}
ok() {
    echo "ok: $* ($((SECONDS - step_started)) s)"
    step_started=$SECONDS
}
# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; fails saying WHAT after SECONDS.
wait_for() {
    local limit=$1 what=$2
    shift 2
    local end=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$end" ] || fail "$what (waited $limit s)"
        sleep 0.2
    done
}
# more_than N COMMAND...: COMMAND, run anew at each call, prints a number above N.
more_than() {
    local n=$1
    shift
    [ "$("$@")" -gt "$n" ]
}
as_user() {
    local user=$1
    shift
    setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups -- "$@"
}
user_ctl() {
    local user=$1
    shift
    systemctl --user --machine="$user@" "$@"
}
property() { systemctl show -p "$2" --value "$1"; }
user_property() { user_ctl "$1" show -p "$3" --value "$2"; }
# journal_has MATCH...: an entry with every FIELD=VALUE exists, in the system's or a user's journal.
# journalctl ends with status 1 when --grep matches nothing.
journal_lines() { journalctl --no-pager -q -o cat "$@" 2>/dev/null || true; }
journal_has() { [ -n "$(journal_lines "$@")" ]; }
journal_count() {
    local lines
    lines=$(journal_lines "$@")
    if [ -n "$lines" ]; then wc -l <<<"$lines"; else echo 0; fi
}
# origin_of PATH UID: the origin fields of the entry for PATH written by the service of UID, one
# per line; the fields are numbered where several processes are named.
origin_of() {
    local entry
    entry=$(journalctl --no-pager -q -o export "PATHWARDEN_PATH=$1" "_UID=$2" 2>/dev/null | tr -d '\0') || true
    grep -aE '^PATHWARDEN_(ORIGIN[0-9]*_)?(PID|EXE|CMDLINE|UID|ORIGIN_UID)=' <<<"$entry" || true
}
# has_origin PATH UID PATTERN: the origin fields of that entry have a line matching PATTERN whole.
has_origin() {
    local fields
    fields=$(origin_of "$1" "$2")
    grep -qxE "$3" <<<"$fields"
}
# Processes of the package, whatever their state: by the name the kernel keeps.
package_processes() { grep -lE '^pathwarden' /proc/[0-9]*/comm 2>/dev/null | sed 's#/proc/\([0-9]*\)/comm#\1#'; }
no_package_process() { [ -z "$(package_processes)" ]; }
# write_lists USER HOME FOLDER RULE...: the account's rules and its one watch path.
write_lists() {
    local user=$1 home=$2 folder=$3
    shift 3
    install -d -o "$user" -g "$(id -g "$user")" -m 0700 "$home/.local" "$home/.local/share"
    printf '%s\n' "$@" >"$home/.local/share/Pathwarden_rules.dat"
    printf '%s\n' "$folder" >"$home/.local/share/Pathwarden_paths.txt"
    chown "$user:" "$home/.local/share/Pathwarden_rules.dat" "$home/.local/share/Pathwarden_paths.txt"
    chmod 0600 "$home/.local/share/Pathwarden_rules.dat" "$home/.local/share/Pathwarden_paths.txt"
}
# watching_count UID: how often the service of UID has said that it watches.
watching_count() { journal_count -t pathwarden "_UID=$1" --grep='the service watches'; }
# reported UID PATH: the service of UID wrote an entry for PATH.
reported() { journal_has -t pathwarden "_UID=$2" "PATHWARDEN_PATH=$1"; }

echo "== accounts: alice (lingering), bob, and the system account pwwatch"
useradd -m -s /bin/bash alice
useradd -m -s /bin/bash bob
useradd -r -m -d /var/lib/pwwatch -s /usr/sbin/nologin pwwatch
alice=$(id -u alice)
bob=$(id -u bob)
pwwatch=$(id -u pwwatch)
loginctl enable-linger alice
wait_for 60 "alice's user manager did not start" systemctl is-active --quiet "user@$alice.service"
install -d -m 1777 /srv/shared
install -d -o bob -g bob /home/bob/watched
install -d -o pwwatch -g pwwatch /var/lib/pwwatch/watched
ok "accounts made"

echo "== installing the package"
apt-get update -qq
apt-get install -y -qq --no-install-recommends "$checks/pathwarden.deb" >/root/install.log 2>&1 || {
    tail -30 /root/install.log
    fail "the package does not install"
}
[ -x /bin/kill ] || fail "/bin/kill, which the units reload with, is not installed with the package"
for unit in pathwarden-origin.socket pathwarden-origin.service; do
    [ "$(systemctl is-active "$unit" || true)" != active ] || fail "installing started $unit"
done
[ "$(systemctl is-enabled pathwarden-origin.socket || true)" = disabled ] ||
    fail "installing enabled pathwarden-origin.socket: $(systemctl is-enabled pathwarden-origin.socket)"
[ "$(user_property alice pathwarden.service LoadState)" = loaded ] ||
    fail "alice's manager does not know pathwarden.service after the install"
[ "$(user_ctl alice is-enabled pathwarden.service || true)" = disabled ] || fail "installing enabled pathwarden.service for alice"
links=$(find /etc/systemd -name '*pathwarden*')
[ -z "$links" ] || fail "installing made links: $links"
no_package_process || fail "installing started a process: $(package_processes)"
ok "installed; nothing enabled, nothing started"

echo "== systemctl preset-all"
systemctl preset-all
user_ctl alice preset-all
[ "$(systemctl is-enabled pathwarden-origin.socket || true)" = disabled ] || fail "preset-all enabled pathwarden-origin.socket"
[ "$(systemctl is-enabled pathwarden-origin.service || true)" != enabled ] || fail "preset-all enabled pathwarden-origin.service"
[ "$(user_ctl alice is-enabled pathwarden.service || true)" = disabled ] || fail "preset-all enabled pathwarden.service for alice"
no_package_process || fail "preset-all started a process: $(package_processes)"
ok "preset-all keeps the helper's socket and the user unit disabled"

echo "== the user unit for alice, and the template for bob and the system account pwwatch"
rule_created() { echo "$1/*|Created||||Log Event|"; }
write_lists alice /home/alice /srv/shared "$(rule_created /srv/shared)"
write_lists bob /home/bob /home/bob/watched "$(rule_created /home/bob/watched)"
write_lists pwwatch /var/lib/pwwatch /var/lib/pwwatch/watched "$(rule_created /var/lib/pwwatch/watched)"
user_ctl alice enable --now pathwarden.service
systemctl enable --now pathwarden@bob.service pathwarden@pwwatch.service
for uid in "$alice" "$bob" "$pwwatch"; do
    wait_for 60 "the service of uid $uid did not say that it watches" more_than 0 watching_count "$uid"
done
as_user alice touch /srv/shared/by-alice
as_user bob touch /home/bob/watched/by-bob
as_user pwwatch touch /var/lib/pwwatch/watched/by-pwwatch
wait_for 30 "alice's service did not report /srv/shared/by-alice" reported /srv/shared/by-alice "$alice"
wait_for 30 "pathwarden@bob did not report by-bob" reported /home/bob/watched/by-bob "$bob"
wait_for 30 "pathwarden@pwwatch did not report by-pwwatch" reported /var/lib/pwwatch/watched/by-pwwatch "$pwwatch"
ok "each service wrote its journal entry: the user unit with lingering, the template for a user and a system account"

echo "== systemctl reload reads new rules"
reloads_before=$(journal_count -t pathwarden "_UID=$pwwatch" --grep='read again')
write_lists pwwatch /var/lib/pwwatch /var/lib/pwwatch/watched "$(rule_created /var/lib/pwwatch/watched)" \
    "/var/lib/pwwatch/watched/*|Deleted||||Log Event|"
systemctl reload pathwarden@pwwatch.service
wait_for 30 "pathwarden@pwwatch did not read its lists again" \
    more_than "$reloads_before" journal_count -t pathwarden "_UID=$pwwatch" --grep='read again'
as_user pwwatch rm /var/lib/pwwatch/watched/by-pwwatch
wait_for 30 "the new Deleted rule did not match after the reload" \
    journal_has -t pathwarden "_UID=$pwwatch" PATHWARDEN_KIND=Deleted PATHWARDEN_PATH=/var/lib/pwwatch/watched/by-pwwatch
ok "reload read the new rule"

echo "== kill -9 is restarted"
killed=$(property pathwarden@pwwatch.service MainPID)
watching_before=$(watching_count "$pwwatch")
kill -9 "$killed"
restarted() {
    local pid
    pid=$(property pathwarden@pwwatch.service MainPID)
    [ "$pid" != 0 ] && [ "$pid" != "$killed" ] && [ "$(systemctl is-active pathwarden@pwwatch.service)" = active ]
}
wait_for 90 "pathwarden@pwwatch was not restarted after kill -9" restarted
wait_for 60 "the restarted pathwarden@pwwatch did not watch" more_than "$watching_before" watching_count "$pwwatch"
as_user pwwatch touch /var/lib/pwwatch/watched/after-kill
wait_for 30 "the restarted pathwarden@pwwatch did not report after-kill" \
    reported /var/lib/pwwatch/watched/after-kill "$pwwatch"
ok "restarted after kill -9, and watching"

echo "== the helper: its socket enabled"
systemctl enable --now pathwarden-origin.socket
# named_by_touch USER PREFIX: USER writes a new file in /srv/shared; true when alice's service
# reports it with /usr/bin/touch as its program. Repeated until true: alice's service connects
# to the helper on its own once the socket is there, and a write before that has no origin.
attempt=0
named_by_touch() {
    local path
    attempt=$((attempt + 1))
    path=/srv/shared/$2-$attempt
    as_user "$1" touch "$path"
    local end=$((SECONDS + 10))
    until reported "$path" "$alice"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
    # The report of the helper may come a moment after the event: one entry per event.
    has_origin "$path" "$alice" 'PATHWARDEN_(ORIGIN[0-9]*_)?EXE=/usr/bin/touch' && last_path=$path
}
wait_for 120 "alice's own write was never named by its program (/usr/bin/touch)" named_by_touch alice own
ok "alice's own write names its program, with pidfds"
# Another user's write into the same folder: the uid only, never the program.
carries_uid() { has_origin "$1" "$alice" "PATHWARDEN_ORIGIN[0-9]*_UID=$2"; }
given_by_uid() {
    attempt=$((attempt + 1))
    last_path=/srv/shared/by-bob-$attempt
    as_user bob touch "$last_path"
    local end=$((SECONDS + 10))
    until reported "$last_path" "$alice"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
    carries_uid "$last_path" "$bob"
}
wait_for 60 "bob's write into alice's folder never carried bob's uid" given_by_uid
if has_origin "$last_path" "$alice" 'PATHWARDEN_(ORIGIN[0-9]*_)?(EXE|CMDLINE)=.+'; then
    fail "alice was told which program bob ran"
fi
ok "bob's write into alice's folder is given by uid only"

# The same without pidfds: the helper as on a kernel without PIDFD_GET_INFO and SO_PEERPIDFD.
install -d /etc/systemd/system/pathwarden-origin.service.d
printf '[Service]\nExecStart=\nExecStart=/usr/sbin/pathwarden-origin --pidfd-fallback\n' \
    >/etc/systemd/system/pathwarden-origin.service.d/fallback.conf
systemctl daemon-reload
systemctl restart pathwarden-origin.service
wait_for 120 "alice's own write was never named by its program without pidfds" named_by_touch alice fallback
grep -qa -- --pidfd-fallback "/proc/$(property pathwarden-origin.service MainPID)/cmdline" ||
    fail "the helper that named $last_path does not run with --pidfd-fallback"
rm -r /etc/systemd/system/pathwarden-origin.service.d
systemctl daemon-reload
systemctl restart pathwarden-origin.service
wait_for 120 "alice's service did not connect to the helper again" named_by_touch alice again
ok "alice's own write names its program without pidfds too"

watchdog=$(sed -n 's/^WatchdogSec=//p' /lib/systemd/system/pathwarden-origin.service)
if [ -n "$watchdog" ]; then
    echo "== the helper idle past its WatchdogSec=$watchdog"
    seconds=$(($(systemd-analyze timespan "$watchdog" | sed -n 's/^ *μs: *//p') / 1000000))
    pid=$(property pathwarden-origin.service MainPID)
    restarts=$(property pathwarden-origin.service NRestarts)
    sleep $((seconds + 5))
    [ "$(property pathwarden-origin.service MainPID)" = "$pid" ] && [ "$(property pathwarden-origin.service NRestarts)" = "$restarts" ] ||
        fail "the helper idle for $((seconds + 5)) s was restarted by its watchdog"
    ok "the helper stayed up, idle past its watchdog's $seconds s"
else
    echo "the helper's unit has no WatchdogSec=: its watchdog goes unchecked"
fi

echo "== an upgrade restarts what ran"
declare -A before
before[alice]=$(user_property alice pathwarden.service MainPID)
before[bob]=$(property pathwarden@bob.service MainPID)
before[pwwatch]=$(property pathwarden@pwwatch.service MainPID)
before[origin]=$(property pathwarden-origin.service MainPID)
apt-get install -y -qq --no-install-recommends "$checks/pathwarden-upgrade.deb" >/root/upgrade.log 2>&1 || {
    tail -30 /root/upgrade.log
    fail "the upgrade does not install"
}
new_pid() {
    local pid
    if [ "$1" = alice ]; then pid=$(user_property alice pathwarden.service MainPID); else pid=$(property "$2" MainPID); fi
    [ "$pid" != 0 ] && [ "$pid" != "${before[$1]}" ]
}
wait_for 60 "the upgrade did not restart alice's pathwarden.service" new_pid alice
wait_for 60 "the upgrade did not restart pathwarden@bob" new_pid bob pathwarden@bob.service
wait_for 60 "the upgrade did not restart pathwarden@pwwatch" new_pid pwwatch pathwarden@pwwatch.service
# The helper is started again by its socket, at its first client's request.
wait_for 120 "the upgrade did not restart the helper" new_pid origin pathwarden-origin.service
ok "the upgrade restarted the user unit, both instances of the template and the helper"

echo "== remove stops every service"
apt-get remove -y -qq pathwarden >/root/remove.log 2>&1 || {
    tail -30 /root/remove.log
    fail "the package does not remove"
}
active=$(systemctl list-units --no-legend --plain --state=active 'pathwarden*'; user_ctl alice list-units --no-legend --plain --state=active 'pathwarden*')
[ -z "$active" ] || fail "units still active after remove: $active"
wait_for 30 "processes of the package still run after remove: $(package_processes)" no_package_process
[ "$(user_property alice pathwarden.service LoadState)" = not-found ] ||
    fail "alice's manager still has pathwarden.service loaded after remove"
[ -s /home/alice/.local/share/Pathwarden_rules.dat ] && [ -s /var/lib/pwwatch/.local/share/Pathwarden_rules.dat ] ||
    fail "remove touched the users' files"
ok "remove stopped the user unit, the template's instances and the helper; the users' files stay"

echo "== installed again: the units are known at once"
apt-get install -y -qq --no-install-recommends "$checks/pathwarden-upgrade.deb" >/root/reinstall.log 2>&1 || {
    tail -30 /root/reinstall.log
    fail "the package does not install again"
}
[ "$(user_property alice pathwarden.service LoadState)" = loaded ] || fail "alice's manager does not know pathwarden.service again"
[ "$(property pathwarden@bob.service LoadState)" = loaded ] || fail "the system's manager does not know pathwarden@.service again"
ok "reinstalled: loaded for the system's and alice's manager"

echo "== purge leaves no link"
apt-get purge -y -qq pathwarden >/root/purge.log 2>&1 || {
    tail -30 /root/purge.log
    fail "the package does not purge"
}
links=$(find /etc -type l \( -name '*pathwarden*' -o -lname '*pathwarden*' \))
[ -z "$links" ] || fail "purge left links: $links"
no_package_process || fail "processes of the package run after purge: $(package_processes)"
[ -s /home/alice/.local/share/Pathwarden_rules.dat ] && [ -s /home/bob/.local/share/Pathwarden_paths.txt ] ||
    fail "purge touched the users' files"
ok "purged: no link in /etc, the users' files stay"

echo "== the fleet: the uploader survives a stop of the collector"
# The edits of the README's fleet section, as files.
install -d /etc/systemd/system/systemd-journal-remote.service.d /etc/systemd/system/systemd-journal-upload.service.d
printf '[Service]\nExecStart=\nExecStart=/lib/systemd/systemd-journal-remote --listen-http=-3 --output=/var/log/journal/remote/\n' \
    >/etc/systemd/system/systemd-journal-remote.service.d/http.conf
printf '[Unit]\nStartLimitIntervalSec=0\n\n[Service]\nRestartSec=10s\n' \
    >/etc/systemd/system/systemd-journal-upload.service.d/retry.conf
printf '[Upload]\nURL=http://127.0.0.1:19532\n' >/etc/systemd/journal-upload.conf
systemctl daemon-reload
systemctl enable --now systemd-journal-remote.socket
systemctl enable --now systemd-journal-upload.service
collected() { journalctl --no-pager -q -o cat -D /var/log/journal/remote -t fleetcheck --grep="$1" | grep -q .; }
logger -t fleetcheck before-the-outage
wait_for 60 "the collector did not receive the first entry" collected before-the-outage
systemctl stop systemd-journal-remote.socket systemd-journal-remote.service
restarts=$(property systemd-journal-upload.service NRestarts)
logger -t fleetcheck during-the-outage
wait_for 120 "the uploader did not notice the collector's stop" \
    more_than "$restarts" property systemd-journal-upload.service NRestarts
systemctl start systemd-journal-remote.socket
logger -t fleetcheck after-the-outage
wait_for 120 "the entry written during the outage never arrived" collected during-the-outage
wait_for 60 "the entry written after the outage never arrived" collected after-the-outage
[ "$(systemctl is-active systemd-journal-upload.service)" = active ] || fail "the uploader is not running after the outage"
ok "the uploader kept trying through the collector's stop and sent what was written meanwhile"

echo "all checks passed"
