#!/usr/bin/env bash
# Builds the .deb as Debian builds its packages: dpkg-buildpackage with debhelper (debian/), which
# compiles with the hardening flags of dpkg-buildflags (fortified functions, stack protector,
# read-only relocations bound at start, PIE) and adds the maintainer scripts that stop, restart and
# forget the units. It builds a copy of the source in BUILD_DIR/source, so that the source folder
# is left as it was, writes the package to BUILD_DIR, and prints its path alone on standard output.
# Usage: scripts/build-deb.sh [BUILD_DIR]
#   BUILD_DIR defaults to $PATHWARDEN_BUILD_DIR, else build-deb/. CMAKE_CXX_COMPILER_LAUNCHER=ccache
#   (and CMAKE_C_COMPILER_LAUNCHER) in the environment make rebuilds quick.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${PATHWARDEN_BUILD_DIR:-build-deb}}

for tool in dpkg-buildpackage dh cmake ninja; do
    command -v "$tool" >/dev/null || {
        echo "build-deb.sh needs $tool (make deps installs it)" >&2
        exit 2
    }
done

mkdir -p "$build"
build=$(realpath "$build")
copy=$build/source
rm -rf "$copy"
mkdir "$copy"
{
    echo "== copying the source into $copy"
    # The files of the checkout, without build folders and what git ignores; a plain folder
    # without git is copied whole but for its build folders.
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard |
            tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$copy"
    else
        tar --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . | tar -xf - -C "$copy"
    fi
    echo "== dpkg-buildpackage -b"
    rm -f "$build"/pathwarden_*.deb "$build"/pathwarden-dbgsym_*
    # The package goes beside the copy: dpkg-genchanges looks for it there.
    (cd "$copy" && PATHWARDEN_DEB_DIR=$build dpkg-buildpackage -b --no-sign --jobs=auto)
} >&2 || {
    echo "dpkg-buildpackage failed" >&2
    exit 1
}

deb=$(sed -n 's/^\(pathwarden_[^ ]*\.deb\) .*/\1/p' "$copy/debian/files")
if [ -z "$deb" ] || [ ! -f "$build/$deb" ]; then
    echo "dpkg-buildpackage made no .deb" >&2
    exit 1
fi
echo "$build/$deb"
