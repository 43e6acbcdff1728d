#!/usr/bin/env bash
# The service's systemd units as `cmake --install` writes them into a temporary prefix: both pass
# `systemd-analyze verify` without a word, run the installed program, reload it with SIGHUP, and
# keep the file system and /proc as the watching account sees them. The same for the units of the
# helper pathwarden-origin, where the build has it: its socket and service verify together, and
# its service keeps the real file system and /proc, bounded in capabilities and memory.
# verify checks that ExecStart names an executable that exists. The units name the program by
# its path under the prefix they were installed to, so installing into the temporary prefix gives
# units whose program exists: they are verified exactly as installed, with nothing substituted.
# Usage: check_units.sh CMAKE BUILD_DIR
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
cmake=$1
build=$2

if ! command -v systemd-analyze >/dev/null; then
    echo "SKIP: systemd-analyze is not installed (package systemd)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

install_into_prefix "$cmake" "$build" "$work"
user_unit=$prefix/lib/systemd/user/pathwarden.service
system_unit=$prefix/lib/systemd/system/pathwarden@.service

# What each unit must say, line for line: unit|line.
required=(
    "$user_unit|ExecStart=$prefix/bin/pathwarden --headless"
    "$user_unit|ExecReload=/bin/kill -HUP \$MAINPID"
    "$user_unit|Restart=on-failure"
    "$user_unit|WantedBy=default.target"
    "$system_unit|ExecStart=$prefix/bin/pathwarden --headless"
    "$system_unit|ExecReload=/bin/kill -HUP \$MAINPID"
    "$system_unit|Restart=on-failure"
    "$system_unit|User=%i"
    "$system_unit|CapabilityBoundingSet="
    "$system_unit|WantedBy=multi-user.target"
    "$user_unit|SystemCallFilter=@system-service"
    "$user_unit|SystemCallErrorNumber=EPERM"
    "$system_unit|SystemCallFilter=@system-service"
    "$system_unit|SystemCallErrorNumber=EPERM"
    "$system_unit|ProtectHostname=yes"
)
origin_socket=$prefix/lib/systemd/system/pathwarden-origin.socket
origin_service=$prefix/lib/systemd/system/pathwarden-origin.service
if [ -e "$prefix/sbin/pathwarden-origin" ]; then
    with_origin=yes
    required+=(
        "$origin_socket|ListenSequentialPacket=/run/pathwarden-origin.socket"
        "$origin_socket|SocketMode=0666"
        "$origin_socket|Accept=no"
        "$origin_socket|WantedBy=sockets.target"
        "$origin_service|ExecStart=$prefix/sbin/pathwarden-origin"
        "$origin_service|Requires=pathwarden-origin.socket"
        "$origin_service|Restart=on-failure"
        "$origin_service|CapabilityBoundingSet=CAP_SYS_ADMIN CAP_DAC_READ_SEARCH CAP_SYS_PTRACE CAP_SETUID CAP_SETGID"
        "$origin_service|NoNewPrivileges=yes"
        "$origin_service|MemoryMax=256M"
        "$origin_service|RestrictAddressFamilies=AF_UNIX"
        "$origin_service|SystemCallFilter=@system-service fanotify_init fanotify_mark open_by_handle_at"
        "$origin_service|SystemCallErrorNumber=EPERM"
        "$origin_service|ProtectHostname=yes"
        "$origin_service|UMask=0077"
    )
else
    with_origin=no
    echo "pathwarden-origin is not installed: its units go unchecked"
fi
for entry in "${required[@]}"; do
    unit=${entry%%|*}
    line=${entry#*|}
    grep -qxF "$line" "$unit" || fail "$(basename "$unit") lacks the line: $line"
done

# Options that would show the service another file system or /proc than the account's own: a
# watcher under any of them watches other files, or none, without a sign. Nor may the home be
# spelled out: it comes from the account.
forbidden='^(PrivateTmp|ProtectHome|ProtectSystem|ProtectProc|ProcSubset|ReadOnlyPaths|ReadWritePaths|InaccessiblePaths|TemporaryFileSystem|BindPaths|BindReadOnlyPaths|PrivateMounts|PrivateUsers|PrivateDevices|ProtectKernelTunables|ProtectKernelModules|ProtectKernelLogs|ProtectControlGroups|ProtectClock|RootDirectory|RootImage|MemoryDenyWriteExecute)=|/home/%i'
for unit in "$user_unit" "$system_unit"; do
    if grep -nE "$forbidden" "$unit"; then
        fail "$(basename "$unit") changes what the service sees of the file system"
    fi
done
# ProtectHostname= needs PrivateUsers= in a user service, which it leaves out on purpose.
if grep -n '^ProtectHostname=' "$user_unit"; then
    fail "pathwarden.service sets ProtectHostname=, which a user manager applies only with PrivateUsers="
fi
# The helper must see the real file system and every process's /proc entry, and it refuses
# clients from another mount namespace than its own: so nothing that gives it other mounts, and it
# runs as root (which needs no AmbientCapabilities=).
origin_forbidden='^(PrivateTmp|ProtectHome|ProtectSystem|ProtectProc|ProcSubset|ReadOnlyPaths|ReadWritePaths|InaccessiblePaths|TemporaryFileSystem|BindPaths|BindReadOnlyPaths|PrivateMounts|PrivateUsers|PrivateDevices|PrivateNetwork|ProtectKernelTunables|ProtectKernelModules|ProtectKernelLogs|ProtectControlGroups|MountAPIVFS|RootDirectory|RootImage|User|DynamicUser|AmbientCapabilities)='
if [ "$with_origin" = yes ] && grep -nE "$origin_forbidden" "$origin_service"; then
    fail "pathwarden-origin.service changes what the helper sees of the file system, or its user"
fi
echo "units: ExecStart, ExecReload, Restart and [Install] as expected; no file-system view options"

# verify looks up Documentation=man:pathwarden(1) with man: the installed page must be found.
verify_options=()
if command -v man >/dev/null; then
    export MANPATH=$prefix/share/man
else
    echo "man is not installed: the units' manual page reference goes unchecked"
    verify_options+=(--man=no)
fi

# Any output is a complaint: verify only warns about unknown keys or values it ignores.
# The system template is verified as an instance; verify finds the template beside it.
if ! systemd-analyze "${verify_options[@]}" verify "$prefix/lib/systemd/system/pathwarden@alice.service" \
    >"$work/system.log" 2>&1 || [ -s "$work/system.log" ]; then
    cat "$work/system.log"
    fail "systemd-analyze verify pathwarden@alice.service"
fi
echo "pathwarden@alice.service: systemd-analyze verify is silent"

# The user manager needs a runtime folder of its own.
mkdir -m 0700 "$work/runtime"
if ! XDG_RUNTIME_DIR=$work/runtime systemd-analyze --user "${verify_options[@]}" verify "$user_unit" \
    >"$work/user.log" 2>&1 || [ -s "$work/user.log" ]; then
    cat "$work/user.log"
    fail "systemd-analyze --user verify pathwarden.service"
fi
echo "pathwarden.service: systemd-analyze --user verify is silent"

# Each unit's exposure as systemd-analyze scores it (0 to 10, lower is safer) stays at or below
# its bound: unit|bound|extra options. --threshold counts in tenths.
scored=(
    "$system_unit|3.5|"
    "$user_unit|6.5|--user"
)
[ "$with_origin" = no ] || scored+=("$origin_service|4.5|")
for entry in "${scored[@]}"; do
    IFS='|' read -r unit bound scope <<<"$entry"
    threshold=$(awk -v bound="$bound" 'BEGIN { printf "%d", bound * 10 }')
    # shellcheck disable=SC2086 # scope is one option or none
    if ! XDG_RUNTIME_DIR=$work/runtime systemd-analyze security --offline=yes --threshold="$threshold" \
        $scope "$unit" >"$work/security.log" 2>&1; then
        cat "$work/security.log"
        fail "$(basename "$unit") is scored above $bound by systemd-analyze security"
    fi
    echo "$(basename "$unit"): $(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' "$work/security.log") (at most $bound)"
done

if [ "$with_origin" = yes ]; then
    # Together, so that each is checked against the other: the socket starts the service, which
    # requires the socket.
    if ! systemd-analyze "${verify_options[@]}" verify "$origin_socket" "$origin_service" \
        >"$work/origin.log" 2>&1 || [ -s "$work/origin.log" ]; then
        cat "$work/origin.log"
        fail "systemd-analyze verify pathwarden-origin.socket pathwarden-origin.service"
    fi
    echo "pathwarden-origin.socket and .service: systemd-analyze verify is silent"
fi
