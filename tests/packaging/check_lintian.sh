#!/usr/bin/env bash
# Checks the .deb that build_deb.sh made as Debian would: lintian, pedantic tags included, reports
# no tag that is not overridden with its reason; the description fits in 80 columns; the
# changelog's latest entry is the package's version; the units run the installed programs, the
# system units lie where Debian 12's debhelper looks for them; and the maintainer scripts stop,
# restart and forget the units that debhelper leaves alone.
# Usage: check_lintian.sh PACKAGE_DIR
set -euo pipefail
package_dir=$1

if ! command -v lintian >/dev/null; then
    echo "SKIP: lintian is not installed (package lintian)"
    exit 77
fi
debs=("$package_dir"/pathwarden_*.deb)
if [ ! -f "${debs[0]}" ]; then
    echo "SKIP: no package in $package_dir (packaging_deb did not build one)"
    exit 77
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# Overridden tags are shown as O: with their reasons. lintian says on standard error that it runs
# as root.
lintian --fail-on none --pedantic --display-info --show-overrides "$deb" >"$work/lintian.log" \
    2>"$work/lintian.err" || {
    cat "$work/lintian.err"
    fail "lintian did not run"
}
cat "$work/lintian.log"
if grep -q '^[EWIP]:' "$work/lintian.log"; then
    fail "lintian reports tags that are not overridden"
fi
echo "lintian: every tag overridden with its reason"

dpkg-deb --field "$deb" Description >"$work/description"
long=$(awk 'length($0) > 80' "$work/description")
[ -z "$long" ] || fail "description lines longer than 80 columns: $long"

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
version=$(dpkg-deb --field "$deb" Version)
gzip -dc "$work/root/usr/share/doc/pathwarden/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's latest entry is $changelog_version, the package's version $version"
echo "description within 80 columns; changelog at version $version"

# unit|line it must hold
required=(
    "usr/lib/systemd/user/pathwarden.service|ExecStart=/usr/bin/pathwarden --headless"
    "lib/systemd/system/pathwarden@.service|ExecStart=/usr/bin/pathwarden --headless"
    "lib/systemd/system/pathwarden-origin.service|ExecStart=/usr/sbin/pathwarden-origin"
    "lib/systemd/system/pathwarden-origin.socket|ListenSequentialPacket=/run/pathwarden-origin.socket"
    "lib/systemd/system-preset/80-pathwarden.preset|disable pathwarden-origin.socket"
    "usr/lib/systemd/user-preset/80-pathwarden.preset|disable pathwarden.service"
)
for entry in "${required[@]}"; do
    file=${entry%%|*}
    line=${entry#*|}
    [ -f "$work/root/$file" ] || fail "/$file is not in the package"
    grep -qxF "$line" "$work/root/$file" || fail "/$file lacks the line: $line"
done
if find "$work/root/usr/lib/systemd/system" -name 'pathwarden*' 2>/dev/null | grep .; then
    fail "system units under /usr/lib/systemd/system, where Debian 12's dh_installsystemd does not look"
fi
echo "units: in /lib/systemd/system and /usr/lib/systemd/user, running the installed programs"

# script|what it must do, as a fixed string
scripted=(
    "postinst|deb-systemd-invoke --user restart pathwarden.service"
    "postinst|deb-systemd-invoke try-restart 'pathwarden@*.service'"
    "postinst|systemctl --system daemon-reload"
    "postinst|deb-systemd-helper update-state 'pathwarden-origin.socket'"
    "prerm|deb-systemd-invoke --user stop pathwarden.service"
    "prerm|deb-systemd-invoke stop 'pathwarden@*.service'"
    "prerm|deb-systemd-invoke stop 'pathwarden-origin.service' 'pathwarden-origin.socket'"
    "postrm|deb-systemd-helper purge 'pathwarden-origin.service' 'pathwarden-origin.socket'"
    "postrm|deb-systemd-helper --user purge 'pathwarden.service'"
)
for entry in "${scripted[@]}"; do
    script=${entry%%|*}
    text=${entry#*|}
    [ -f "$work/control/$script" ] || fail "the package has no $script"
    grep -qF -- "$text" "$work/control/$script" || fail "$script lacks: $text"
done
echo "maintainer scripts: stop on remove, restart on upgrade, forget on purge"
