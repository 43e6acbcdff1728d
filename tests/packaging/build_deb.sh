#!/usr/bin/env bash
# Builds the .deb once for the package's checks (check_lintian.sh, check_nspawn.sh), with
# scripts/build-deb.sh into PACKAGE_DIR, ccache making rebuilds quick where it is installed.
# Usage: build_deb.sh SOURCE_DIR PACKAGE_DIR
set -euo pipefail
source_dir=$1
package_dir=$2

for tool in dpkg-buildpackage dh; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is not installed (packages dpkg-dev and debhelper)"
        exit 77
    }
done
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
rm -rf "$package_dir"
started=$SECONDS
deb=$("$source_dir/scripts/build-deb.sh" "$package_dir" 2>"$package_dir.log") || {
    tail -60 "$package_dir.log"
    echo "FAIL: scripts/build-deb.sh failed (the whole log is $package_dir.log)"
    exit 1
}
echo "built $deb in $((SECONDS - started)) s"
