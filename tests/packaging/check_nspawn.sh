#!/usr/bin/env bash
# Installs the package into a fresh Debian 12 booted with a real systemd (systemd-nspawn -b) and
# uses it as an administrator would; nspawn_checks.sh, run inside the container, judges each step.
# The root lies on a tmpfs of its own: on the host's filesystem the container's helper and the
# suite's own helper tests would see each other's files. Needs root, systemd-nspawn, debootstrap
# and Debian's mirror; skips with a message where the machine refuses one of them.
# Usage: check_nspawn.sh PACKAGE_DIR
#   PATHWARDEN_KEEP_ROOT=1 leaves the container's root in place (and mounted) for a look.
#   PATHWARDEN_NSPAWN_BASE=DIR copies a root made before by the same debootstrap command instead
#   of making one, for quicker runs by hand.
set -euo pipefail
package_dir=$1
started=$SECONDS

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    exit 1
}
since() { echo "$((SECONDS - started)) s"; }

[ "$(id -u)" -eq 0 ] || skip "booting a Debian root needs root"
for tool in debootstrap:debootstrap systemd-nspawn:systemd-container nsenter:util-linux dpkg-deb:dpkg; do
    command -v "${tool%%:*}" >/dev/null || skip "${tool%%:*} is not installed (package ${tool#*:})"
done
debs=("$package_dir"/pathwarden_*.deb)
[ -f "${debs[0]}" ] || skip "no package in $package_dir (packaging_deb did not build one)"
deb=${debs[0]}
[ -d /sys/fs/cgroup ] || skip "no cgroup file system"

# The same Debian mirror this machine's apt uses.
mirror=
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -e "$sources" ] || continue
    mirror=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$sources")
    [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -e /etc/apt/sources.list ]; then
    mirror=$(awk '$1 == "deb" && $2 !~ /^\[/ && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list)
fi
mirror=${mirror:-http://deb.debian.org/debian}

name=pathwarden-check-$$
work=$(mktemp -d /var/tmp/pathwarden-nspawn.XXXXXX)
root=$work/root
nspawn_pid=
init_pid=
cgroups=()
mounted=
cleanup() {
    if [ -n "$init_pid" ] && [ -d "/proc/$init_pid" ]; then
        nsenter -t "$init_pid" -a systemctl poweroff >/dev/null 2>&1 || true
    fi
    if [ -n "$nspawn_pid" ]; then
        # A container that does not power off within two minutes is ended.
        for _ in $(seq 1200); do
            kill -0 "$nspawn_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$nspawn_pid" 2>/dev/null || true
        wait "$nspawn_pid" 2>/dev/null || true
    fi
    # The container's systemd made cgroups below ours: the deepest go first.
    for cgroup in "${cgroups[@]}"; do
        [ -d "$cgroup" ] && find "$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null || true
    done
    if [ -n "${PATHWARDEN_KEEP_ROOT:-}" ]; then
        echo "root kept in $root"
        return
    fi
    if [ -n "$mounted" ]; then umount "$work" 2>/dev/null || umount -l "$work" || true; fi
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# A private tmpfs: the container's files, and the marks its helper sets, stay on it.
mount -t tmpfs -o size=6G,mode=0755 tmpfs "$work" || skip "mounting a tmpfs is not permitted here"
mounted=yes
mkdir "$root"

if [ -n "${PATHWARDEN_NSPAWN_BASE:-}" ]; then
    echo "== copying the root $PATHWARDEN_NSPAWN_BASE"
    cp -a "$PATHWARDEN_NSPAWN_BASE/." "$root/"
else
    # dbus-user-session comes with libpam-systemd's recommendations on a Debian 12 system: users
    # who are logged in, or linger, have their bus from the start.
    echo "== debootstrap bookworm from $mirror"
    if ! debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus,libpam-systemd,dbus-user-session,systemd-journal-remote \
        bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
        tail -20 "$work/debootstrap.log"
        if grep -qiE "Failed getting release file|Temporary failure resolving|Could not resolve|Couldn't download|Connection refused|Network is unreachable" \
            "$work/debootstrap.log"; then
            skip "Debian's mirror $mirror cannot be reached"
        fi
        fail "debootstrap failed"
    fi
fi
echo "root made ($(since))"

# What the checks inside need: the package, the same package repacked with a higher version for
# the upgrade, and the checks themselves.
mkdir -p "$root/root/checks"
cp "$deb" "$root/root/checks/pathwarden.deb"
version=$(dpkg-deb --field "$deb" Version)
repack=$work/repack
dpkg-deb -R "$deb" "$repack"
sed -i "s/^Version: .*/Version: $version+upgrade1/" "$repack/DEBIAN/control"
dpkg-deb --root-owner-group -b "$repack" "$root/root/checks/pathwarden-upgrade.deb" >/dev/null
rm -rf "$repack"
cp "$(dirname "$0")/nspawn_checks.sh" "$root/root/checks/"
# The container's own host name, and no console login to wait for.
echo "$name" >"$root/etc/hostname"
ln -sf /dev/null "$root/etc/systemd/system/console-getty.service"

# Started from a cgroup of its own, so that two containers on one machine never share one; with
# standard input from /dev/null. nspawn's own system call filter refuses fanotify_init, which the
# helper needs: SYSTEMD_SECCOMP=0 leaves it out.
echo "== booting with systemd-nspawn"
if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
    cgroup_roots=(/sys/fs/cgroup)
else
    cgroup_roots=()
    for hierarchy in systemd unified; do
        [ -d "/sys/fs/cgroup/$hierarchy" ] && cgroup_roots+=("/sys/fs/cgroup/$hierarchy")
    done
fi
[ ${#cgroup_roots[@]} -gt 0 ] || skip "neither a unified nor a systemd cgroup hierarchy is mounted"
(
    for cgroup_root in "${cgroup_roots[@]}"; do
        mkdir -p "$cgroup_root/$name"
        echo "$BASHPID" >"$cgroup_root/$name/cgroup.procs"
    done
    exec env SYSTEMD_SECCOMP=0 systemd-nspawn -b -D "$root" --register=no --keep-unit --console=pipe -M "$name"
) </dev/null >"$work/console.log" 2>&1 &
nspawn_pid=$!
for cgroup_root in "${cgroup_roots[@]}"; do cgroups+=("$cgroup_root/$name"); done

# The container's init is the process systemd among nspawn's children.
find_init() {
    local status
    for status in /proc/[0-9]*/status; do
        if grep -q "^PPid:[[:space:]]*$nspawn_pid$" "$status" 2>/dev/null &&
            grep -q '^Name:[[:space:]]*systemd$' "$status" 2>/dev/null; then
            status=${status#/proc/}
            echo "${status%/status}"
            return 0
        fi
    done
    return 1
}
for _ in $(seq 600); do
    init_pid=$(find_init) && break
    kill -0 "$nspawn_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$init_pid" ]; then
    tail -30 "$work/console.log"
    grep -qiE "Failed to|not supported|Operation not permitted" "$work/console.log" &&
        skip "systemd-nspawn cannot boot a container on this machine"
    fail "the container's systemd did not start"
fi
state=
for _ in $(seq 1200); do
    state=$(nsenter -t "$init_pid" -a systemctl is-system-running 2>/dev/null || true)
    case "$state" in running | degraded) break ;; esac
    kill -0 "$nspawn_pid" 2>/dev/null || break
    sleep 0.1
done
case "$state" in
    running) ;;
    degraded) nsenter -t "$init_pid" -a systemctl --failed --no-pager || true ;;
    *)
        tail -30 "$work/console.log"
        fail "the container did not finish booting (state: ${state:-none})"
        ;;
esac
echo "booted: $state ($(since))"

# The checks, inside the container: every result is theirs, never nspawn's exit status.
status=0
nsenter -t "$init_pid" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root \
    bash /root/checks/nspawn_checks.sh </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    echo "== the container's journal, last lines"
    nsenter -t "$init_pid" -a journalctl --no-pager -n 80 2>/dev/null || true
    fail "a check inside the container failed ($(since))"
fi
echo "PASS: installed, used and removed under a real systemd ($(since))"
