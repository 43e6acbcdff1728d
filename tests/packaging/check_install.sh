#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a package would ship: the layout,
# the desktop entry, and that the installed program finds its resources beside it, writes its
# default files into a fresh HOME and quits cleanly on SIGTERM.
# Usage: check_install.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2

work=$(mktemp -d)
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
}

expected=(
    bin/pathwarden
    share/pathwarden/app_icon.png
    share/pathwarden/inv_app_icon.png
    share/pathwarden/dimmed_app_icon.png
    share/pathwarden/alert.aiff
    share/applications/com.qelvo.Pathwarden.desktop
    share/icons/hicolor/scalable/apps/com.qelvo.Pathwarden.svg
    share/icons/hicolor/48x48/apps/com.qelvo.Pathwarden.png
    share/icons/hicolor/256x256/apps/com.qelvo.Pathwarden.png
)
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/pathwarden" ] || fail "bin/pathwarden is not executable"
echo "layout: ${#expected[@]} files in place"

entry=$prefix/share/applications/com.qelvo.Pathwarden.desktop
for line in 'Type=Application' 'Name=Pathwarden' 'Exec=pathwarden' 'Icon=com.qelvo.Pathwarden' \
    'Categories=Utility;System;Monitor;' 'StartupNotify=false'; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks $line"
done
grep -q '^Comment=.' "$entry" || fail "the desktop entry has no Comment"
if command -v desktop-file-validate >/dev/null; then
    # Hints are advice only; warnings and errors fail.
    if desktop-file-validate "$entry" | grep -E ': (warning|error):'; then
        fail "desktop-file-validate rejects the desktop entry"
    fi
    echo "desktop entry: valid"
fi

# The installed program in a fresh HOME, without a display or a session bus.
home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 0700 "$work/runtime"
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$prefix/bin/pathwarden" </dev/null >"$work/program.log" 2>&1 &
program_pid=$!

rules=$home/.local/share/Pathwarden_rules.dat
paths=$home/.local/share/Pathwarden_paths.txt
for _ in $(seq 100); do
    [ -s "$rules" ] && [ -s "$paths" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$rules" ] || {
    cat "$work/program.log"
    fail "the installed program wrote no rules file"
}
# The default Play Sound rule names the sound installed beside the program.
grep -qF "|Play Sound|$prefix/share/pathwarden/alert.aiff" "$rules" ||
    fail "the default sound is not the installed one: $(grep 'Play Sound' "$rules")"
echo "first start: default rules and paths written"

kill -TERM "$program_pid"
status=0
for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not quit on SIGTERM"
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || {
    cat "$work/program.log"
    fail "the program exited with status $status on SIGTERM"
}
[ -s "$paths" ] || fail "the watch paths file is missing after quitting"
echo "SIGTERM: quit with status 0"
