#!/usr/bin/env bash
# Makes the .deb from the test build with cpack, into a folder of its own so that the build
# folder is left as it was, and checks it as Debian would: lintian reports no error, the
# description fits in 80 columns, the changelog's latest entry is the package's version, and the
# units in the package run /usr/bin/pathwarden; where the package has the helper
# /usr/sbin/pathwarden-origin, lintian has no warning about it (such as a missing manual page) and
# its service runs it.
# Usage: check_lintian.sh BUILD_DIR
set -euo pipefail
build=$1

if ! command -v lintian >/dev/null; then
    echo "SKIP: lintian is not installed (package lintian)"
    exit 77
fi
for tool in cpack dpkg-deb dpkg-parsechangelog; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is not installed"
        exit 77
    }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    fail "cpack failed"
}
debs=("$work"/out/pathwarden_*.deb)
[ -f "${debs[0]}" ] || {
    cat "$work/cpack.log"
    fail "cpack made no .deb"
}
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Every tag is listed; an error fails. lintian says on standard error that it runs as root.
lintian --fail-on none --display-level '>=info' "$deb" >"$work/lintian.log" 2>"$work/lintian.err" || {
    cat "$work/lintian.err"
    fail "lintian did not run"
}
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
    fail "lintian reports errors"
fi
echo "lintian: no error"

dpkg-deb --field "$deb" Description >"$work/description"
long=$(awk 'length($0) > 80' "$work/description")
[ -z "$long" ] || fail "description lines longer than 80 columns: $long"

dpkg-deb -x "$deb" "$work/root"
version=$(dpkg-deb --field "$deb" Version)
gzip -dc "$work/root/usr/share/doc/pathwarden/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's latest entry is $changelog_version, the package's version $version"
echo "description within 80 columns; changelog at version $version"

for unit in usr/lib/systemd/user/pathwarden.service 'usr/lib/systemd/system/pathwarden@.service'; do
    grep -qxF 'ExecStart=/usr/bin/pathwarden --headless' "$work/root/$unit" ||
        fail "$unit does not run /usr/bin/pathwarden: $(grep '^ExecStart=' "$work/root/$unit")"
done
echo "units: ExecStart=/usr/bin/pathwarden --headless"

if [ -e "$work/root/usr/sbin/pathwarden-origin" ]; then
    if grep '^W: .*pathwarden-origin' "$work/lintian.log"; then
        fail "lintian warns about the helper"
    fi
    unit=usr/lib/systemd/system/pathwarden-origin.service
    grep -qxF 'ExecStart=/usr/sbin/pathwarden-origin' "$work/root/$unit" ||
        fail "$unit does not run /usr/sbin/pathwarden-origin: $(grep '^ExecStart=' "$work/root/$unit")"
    echo "helper: no lintian warning; ExecStart=/usr/sbin/pathwarden-origin"
fi
