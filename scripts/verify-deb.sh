#!/usr/bin/env bash
# Checks the .deb as Debian would and then that it installs and runs on a fresh Debian 12: lintian
# reports no error and the program is built hardened; then makes a minimal root with debootstrap,
# installs the package there with apt-get (which pulls in the dependencies that dpkg-shlibdeps
# computed), checks that the program and the Qt plugins it loads find all their libraries, and
# starts the program twice in a private HOME — on the offscreen platform, and on a virtual X
# display with a tray host run from this machine — and checks that it writes its default files,
# embeds its tray icon and quits with status 0 on SIGTERM.
# Not part of `make test`: it needs root, Debian's package mirror and several minutes.
# Usage: scripts/verify-deb.sh [path/to/pathwarden_VERSION_ARCH.deb]
#   Without a .deb, builds one with scripts/build-deb.sh, in build-deb/ (or $PATHWARDEN_BUILD_DIR).
#   PATHWARDEN_KEEP_ROOT=1 keeps the root for a look afterwards.
set -euo pipefail
deb=
if [ -n "${1:-}" ]; then
    deb=$(realpath "$1")
fi
cd "$(dirname "$0")/.."
started=$SECONDS

if [ "$(id -u)" -ne 0 ]; then
    echo "verify-deb.sh needs root (debootstrap, chroot, mount)." >&2
    exit 2
fi

if [ -z "$deb" ]; then
    echo "== building the package with scripts/build-deb.sh"
    deb=$(scripts/build-deb.sh "${PATHWARDEN_BUILD_DIR:-build-deb}")
fi
echo "== package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

fail() {
    echo "FAIL: $*"
    exit 1
}

# The application id, from its one definition: the desktop entry is named after it.
app_id=$(sed -n 's/^inline constexpr char ApplicationId\[\] = "\([^"]*\)";$/\1/p' platform/Locations.h)
[ -n "$app_id" ] || fail "no application id found in platform/Locations.h"

missing_tools=()
command -v debootstrap >/dev/null || missing_tools+=(debootstrap)
command -v lintian >/dev/null || missing_tools+=(lintian)
command -v readelf >/dev/null || missing_tools+=(binutils)
if [ ${#missing_tools[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing_tools[@]}" </dev/null >/dev/null
fi

# Every tag is listed, pedantic ones included; any tag not overridden with its reason fails.
# lintian's remark that it runs as root goes.
echo "== lintian"
lintian_log=$(lintian --fail-on none --pedantic --display-info --show-overrides "$deb" 2>/dev/null) ||
    fail "lintian did not run"
[ -z "$lintian_log" ] || echo "$lintian_log"
if grep -q '^[EWIP]:' <<<"$lintian_log"; then
    fail "lintian reports tags that are not overridden"
fi
echo "lintian: every tag overridden with its reason"

# The flags of dpkg-buildflags leave their marks in the program: relocations read-only and bound
# at start (GNU_RELRO, BIND_NOW), position independence, the stack protector and fortified calls.
echo "== hardening"
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
program=$unpacked/usr/bin/pathwarden
program_headers=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
symbols=$(readelf -sW --dyn-syms "$program")
rm -rf "$unpacked"
grep -q GNU_RELRO <<<"$program_headers" || fail "the program has no read-only relocations (-z relro)"
grep -q 'BIND_NOW' <<<"$dynamic" || fail "the program binds lazily (no -z now): build it with scripts/build-deb.sh"
grep -q 'Flags:.*PIE' <<<"$dynamic" || fail "the program is not position independent"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
# What fortification leaves: the checked variants __*_chk, and __open_2, __openat_2 and the like,
# which check the flags of open calls. A program whose only fortified calls are opens has no
# __*_chk at all (lintian then says hardening-no-fortify-functions, overridden for that reason).
fortified=$(grep -oE '__[a-z0-9_]+(_chk|_2)\b' <<<"$symbols" | grep -v '^__stack_chk' | sort -u | tr '\n' ' ' || true)
[ -n "$fortified" ] || fail "the program calls no fortified function (-D_FORTIFY_SOURCE)"
echo "hardening: relro, bind now, PIE, stack protector, fortified: $fortified"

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

root=$(mktemp -d /var/tmp/pathwarden-root.XXXXXX)
chmod 0755 "$root" # apt-get in the root downloads as the user _apt
pids=()
mounts=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[$i]}" 2>/dev/null || umount -l "${mounts[$i]}" || true; done
    if [ -z "${PATHWARDEN_KEEP_ROOT:-}" ]; then
        rm -rf --one-file-system "$root"
    else
        echo "root kept in $root"
    fi
}
trap cleanup EXIT

echo "== debootstrap bookworm from $mirror into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || {
    tail -20 "$root.log"
    fail "debootstrap failed"
}
rm -f "$root.log"

mount -t proc proc "$root/proc"
mounts+=("$root/proc")
mount --bind /dev "$root/dev"
mounts+=("$root/dev")
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mounts+=("$root/tmp/.X11-unix")

# Without the recommended packages, so that the declared dependencies alone must suffice.
echo "== apt-get install --no-install-recommends ./$(basename "$deb") in the fresh root"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" \
    </dev/null >"$root/tmp/apt.log" 2>&1 || {
    tail -30 "$root/tmp/apt.log"
    fail "the package does not install"
}
echo "installed, with $(in_root dpkg-query -W -f='${Package}\n' | wc -l) packages in the root"
in_root test -x /usr/bin/pathwarden || fail "/usr/bin/pathwarden is missing"
in_root test -s /usr/share/pathwarden/alert.aiff || fail "/usr/share/pathwarden/alert.aiff is missing"
in_root test -s "/usr/share/applications/$app_id.desktop" || fail "the desktop entry $app_id.desktop is missing"
for file in /usr/lib/systemd/user/pathwarden.service /lib/systemd/system/pathwarden@.service; do
    in_root grep -qxF 'ExecStart=/usr/bin/pathwarden --headless' "$file" || fail "$file does not run /usr/bin/pathwarden"
done
in_root test -s /usr/share/doc/pathwarden/copyright || fail "the copyright file is missing"
in_root test -s /usr/share/man/man1/pathwarden.1.gz || fail "the manual page is missing"

# The program and the Qt plugins it loads at run time (X11 and offscreen platforms, the
# multimedia back ends) must exist and find every library. A file that is not there counts as
# missing, as does a pattern that matches nothing and a library that ldd does not find.
# shellcheck disable=SC2016 # expanded by the shell in the root
library_check='
status=0
for pattern in "$@"; do
    found=
    for file in $pattern; do
        [ -e "$file" ] || continue
        found=1
        if ! output=$(ldd "$file" 2>&1); then
            echo "$file: ldd failed: $output"
            status=1
        elif echo "$output" | grep "not found"; then
            echo "  (needed by $file)"
            status=1
        fi
    done
    if [ -z "$found" ]; then
        echo "$pattern: no such file"
        status=1
    fi
done
exit $status'
if ! missing=$(in_root sh -c "$library_check" sh /usr/bin/pathwarden \
    '/usr/lib/*/qt6/plugins/platforms/libqxcb.so' '/usr/lib/*/qt6/plugins/platforms/libqoffscreen.so' \
    '/usr/lib/*/qt6/plugins/multimedia/lib*mediaplugin.so' 2>&1); then
    fail "libraries or plugins missing: $missing"
fi
echo "libraries: all found, for the program and its Qt plugins"

# Starts the installed program in the root with a fresh HOME, waits for its default files,
# optionally for a check, then sends SIGTERM and expects status 0.
# Usage: run_once NAME CHECK_COMMAND ENV...
run_once() {
    local name=$1 check=$2
    shift 2
    local home=/tmp/home-$name
    mkdir -p "$root$home" "$root/tmp/runtime-$name"
    chmod 0700 "$root/tmp/runtime-$name"
    chroot "$root" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" XDG_RUNTIME_DIR="/tmp/runtime-$name" \
        "$@" pathwarden </dev/null >"$root/tmp/$name.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local rules=$root$home/.local/share/Pathwarden_rules.dat
    local paths=$root$home/.local/share/Pathwarden_paths.txt
    for _ in $(seq 150); do
        [ -s "$rules" ] && [ -s "$paths" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$rules" ] || {
        cat "$root/tmp/$name.log"
        fail "$name: no rules file written"
    }
    grep -qF '|Play Sound|/usr/share/pathwarden/alert.aiff' "$rules" || fail "$name: the default sound is not the installed one"
    [ -s "$paths" ] || fail "$name: no watch paths file written"
    if [ -n "$check" ]; then
        eval "$check" || {
            cat "$root/tmp/$name.log"
            fail "$name: $check"
        }
    fi
    kill -TERM "$pid"
    local status=0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$name: no exit within 10 s of SIGTERM"
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || {
        cat "$root/tmp/$name.log"
        fail "$name: exit status $status on SIGTERM"
    }
    echo "$name: started, wrote $(wc -l <"$rules") default rules and the watch paths, quit with status 0 on SIGTERM"
}

echo "== running the installed program"
run_once offscreen "" QT_QPA_PLATFORM=offscreen

if command -v Xvfb >/dev/null && command -v trayer >/dev/null && command -v xdotool >/dev/null; then
    display=:$((600 + RANDOM % 300))
    while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=:$((600 + RANDOM % 300)); done
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    DISPLAY=$display trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    pids+=($!)
    # The program shows no window at start: its one visible window is the tray icon, in the panel.
    tray_icon_embedded() {
        local icon
        for _ in $(seq 100); do
            icon=$(DISPLAY=$display xdotool search --onlyvisible --class pathwarden 2>/dev/null | head -1)
            if [ -n "$icon" ]; then
                eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$icon")"
                [ "$Y" -lt 24 ] && return 0
            fi
            sleep 0.1
        done
        return 1
    }
    run_once x11-tray tray_icon_embedded DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
else
    echo "x11: skipped (Xvfb, trayer or xdotool is not installed here)"
fi

echo "PASS: the package installs and runs on a fresh Debian 12 ($((SECONDS - started)) s)"
