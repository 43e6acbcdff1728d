#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a package would ship: the layout,
# the desktop entry, the manual pages, the package's copyright file, and that the installed program
# finds its resources beside it, writes its default files into a fresh HOME and quits cleanly on
# SIGTERM; and the helper pathwarden-origin with its units and manual page where the build has
# it. check_units.sh checks the systemd units themselves.
# Usage: check_install.sh CMAKE BUILD_DIR
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
cmake=$1
build=$2

work=$(mktemp -d)
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

install_into_prefix "$cmake" "$build" "$work"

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
    lib/systemd/user/pathwarden.service
    lib/systemd/system/pathwarden@.service
    lib/systemd/system-preset/80-pathwarden.preset
    lib/systemd/user-preset/80-pathwarden.preset
    share/man/man1/pathwarden.1.gz
)
# The tray icons under their names, at the sizes panels ask for, with the symbolic variants.
for name in com.qelvo.Pathwarden-watching com.qelvo.Pathwarden-watching-on-dark com.qelvo.Pathwarden-stopped; do
    for size in 16 22 24 32 48; do
        expected+=("share/icons/hicolor/${size}x${size}/status/$name.png")
    done
    expected+=("share/icons/hicolor/scalable/status/$name-symbolic.svg")
done
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
# The hicolor theme's index belongs to the system's theme package.
[ ! -e "$prefix/share/icons/hicolor/index.theme" ] || fail "share/icons/hicolor/index.theme is installed"
[ -x "$prefix/bin/pathwarden" ] || fail "bin/pathwarden is not executable"
echo "layout: ${#expected[@]} files in place"

# The helper's files come with its binary or not at all; a helper that was built must be installed.
origin_files=(
    lib/systemd/system/pathwarden-origin.socket
    lib/systemd/system/pathwarden-origin.service
    share/man/man8/pathwarden-origin.8.gz
)
if [ -f "$(dirname "$0")/../../docs/origin-protocol.md" ]; then
    origin_files+=(share/doc/pathwarden/origin-protocol.md.gz)
fi
if [ -e "$prefix/sbin/pathwarden-origin" ]; then
    with_origin=yes
    [ -x "$prefix/sbin/pathwarden-origin" ] || fail "sbin/pathwarden-origin is not executable"
    for file in "${origin_files[@]}"; do
        [ -s "$prefix/$file" ] || fail "$file is not installed with sbin/pathwarden-origin"
    done
    # It runs as installed, with the libraries the system has.
    version=$("$prefix/sbin/pathwarden-origin" --version) || fail "pathwarden-origin --version failed"
    [[ "$version" == "pathwarden-origin "?* ]] || fail "pathwarden-origin --version printed: $version"
    echo "pathwarden-origin: sbin/pathwarden-origin and ${#origin_files[@]} files in place ($version)"
else
    with_origin=no
    [ ! -e "$build/bin/pathwarden-origin" ] || fail "pathwarden-origin is built but not installed"
    for file in "${origin_files[@]}"; do
        [ ! -e "$prefix/$file" ] || fail "$file is installed without sbin/pathwarden-origin"
    done
    echo "pathwarden-origin: not built, none of its files installed"
fi

entry=$prefix/share/applications/com.qelvo.Pathwarden.desktop
for line in 'Type=Application' 'Name=Pathwarden' 'Exec=pathwarden' 'Icon=com.qelvo.Pathwarden' \
    'Categories=System;Monitor;' 'StartupNotify=false'; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks $line"
done
grep -q '^Comment=.' "$entry" || fail "the desktop entry has no Comment"
if command -v desktop-file-validate >/dev/null; then
    # Silent, hints included: a hint such as an entry in two main menus is one to act on.
    validation=$(desktop-file-validate "$entry" 2>&1) || true
    [ -z "$validation" ] || fail "desktop-file-validate: $validation"
    echo "desktop entry: valid"
else
    echo "desktop entry: desktop-file-validate is not installed, not validated"
fi

# The manual pages are compressed without a name or time (gzip -n), which leaves the time field
# of the header zero.
compressed=(share/man/man1/pathwarden.1.gz)
if [ "$with_origin" = yes ]; then
    for file in "${origin_files[@]}"; do
        [[ "$file" != *.gz ]] || compressed+=("$file")
    done
fi
for file in "${compressed[@]}"; do
    gzip -t "$prefix/$file" || fail "$file is not a valid gzip file"
    header_time=$(od -An -tu4 -j4 -N4 "$prefix/$file" | tr -d ' ')
    [ "$header_time" = 0 ] || fail "$file carries a time stamp: was it compressed without -n?"
done
# The manual page renders without a warning from groff or man, as lintian checks it.
page=$prefix/share/man/man1/pathwarden.1.gz
gzip -dc "$page" >"$work/pathwarden.1"
if command -v groff >/dev/null && command -v man >/dev/null; then
    warnings=$(groff -man -ww -z "$work/pathwarden.1" 2>&1)
    warnings+=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS SIGNALS FILES 'JOURNAL FIELDS' 'EXIT STATUS' 'SEE ALSO'; do
        grep -qxF ".SH $section" "$work/pathwarden.1" || grep -qxF ".SH \"$section\"" "$work/pathwarden.1" ||
            fail "the manual page has no $section section"
    done
    echo "manual page: renders without warnings"
else
    echo "manual page: groff or man is not installed, not rendered"
fi
# The options and the journal's warning keywords that the page documents, by name.
sed 's/\\-/-/g' "$work/pathwarden.1" >"$work/pathwarden.1.text"
for word in --headless --json --check-rules --help --version SIGHUP PATHWARDEN_WARNING \
    inotify_instance_limit inotify_unavailable watching_not_started inotify_watch_limit \
    queue_overflow_recovered folders_unreadable rules_file_kept watch_paths_file_kept \
    log_file_unwritable alerts_skipped watching_ended; do
    grep -qF -- "$word" "$work/pathwarden.1.text" || fail "the manual page does not mention $word"
done

if [ "$with_origin" = yes ]; then
    page=$prefix/share/man/man8/pathwarden-origin.8.gz
    gzip -dc "$page" >"$work/pathwarden-origin.8"
    if command -v groff >/dev/null && command -v man >/dev/null; then
        warnings=$(groff -man -ww -z "$work/pathwarden-origin.8" 2>&1)
        warnings+=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "the helper's manual page renders with warnings: $warnings"
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS TRUST SIGNALS FILES 'EXIT STATUS' 'SEE ALSO'; do
            grep -qxF ".SH $section" "$work/pathwarden-origin.8" || grep -qxF ".SH \"$section\"" "$work/pathwarden-origin.8" ||
                fail "the helper's manual page has no $section section"
        done
        echo "helper's manual page: renders without warnings"
    fi
    sed 's/\\-/-/g' "$work/pathwarden-origin.8" >"$work/pathwarden-origin.8.text"
    for word in --socket --pidfd-fallback --help --version SIGTERM /run/pathwarden-origin.socket \
        pathwarden-origin.service 'pathwarden (1)' 'fanotify (7)'; do
        grep -qF -- "$word" "$work/pathwarden-origin.8.text" || fail "the helper's manual page does not mention $word"
    done
fi

# No line of a page ends in a lone "(" with a hyphen, at any width a terminal may have: a word
# glued to its parenthesis must not be hyphenated after it. groff formats as man does, at the
# line length man gives it for each width.
if command -v groff >/dev/null; then
    pages=("$work/pathwarden.1")
    [ "$with_origin" = no ] || pages+=("$work/pathwarden-origin.8")
    for page in "${pages[@]}"; do
        for width in $(seq 60 100); do
            if LC_ALL=C.UTF-8 groff -man -Tutf8 -rLL="${width}n" -rLT="${width}n" "$page" 2>/dev/null |
                grep -n '(‐$\|(-$'; then
                fail "$(basename "$page") breaks a line after \"(\" at width $width"
            fi
        done
    done
    echo "manual pages: no line ends in \"(-\" at widths 60 to 100"
fi

# The package's copyright file (debian/copyright) is machine-readable (DEP-5): its format first,
# and the text of every license it names.
copyright=$(dirname "$0")/../../debian/copyright
[ "$(head -1 "$copyright")" = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
    fail "the copyright file does not start with its Format line"
while read -r license; do
    # A license's text is the indented block right below a "License: NAME" line.
    awk -v name="License: $license" '$0 == name { getline; if ($0 ~ /^ /) found = 1 } END { exit !found }' \
        "$copyright" || fail "the copyright file names the license $license without its text"
done < <(sed -n 's/^License: //p' "$copyright" | sort -u)
echo "manual pages in place; debian/copyright names the text of every license"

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
