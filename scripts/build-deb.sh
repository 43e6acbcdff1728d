#!/usr/bin/env bash
# Builds the .deb as Debian builds its packages: with the hardening flags of dpkg-buildflags
# (fortified functions, stack protector, read-only relocations bound at start), in a build folder
# of its own, then prints the package's path alone on standard output.
# Usage: scripts/build-deb.sh [BUILD_DIR]
#   BUILD_DIR defaults to $PATHWARDEN_BUILD_DIR, else build-deb/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${PATHWARDEN_BUILD_DIR:-build-deb}}

for tool in cmake ninja cpack dpkg-buildflags; do
    command -v "$tool" >/dev/null || {
        echo "build-deb.sh needs $tool (make deps installs it)" >&2
        exit 2
    }
done

# +all adds -z now (bind at start) to the defaults, which read-only relocations need to be whole.
# dpkg-buildflags runs here, in the source folder, so that its -ffile-prefix-map maps this folder.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags=$(dpkg-buildflags --get CFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

# CMake reads no CPPFLAGS, so the preprocessor's flags go with the compilers'. They are given on
# every run, so that a build folder configured before takes them too.
{
    echo "== configuring $build/ with Debian's build flags"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPATHWARDEN_BUILD_TESTS=OFF -DPATHWARDEN_BUILD_BENCH=OFF \
        -DCMAKE_C_FLAGS="$cppflags $cflags" -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
    echo "== building"
    cmake --build "$build" -j "$(nproc)"
    echo "== packaging"
} >&2

cpack_log=$(cd "$build" && cpack -G DEB 2>&1) || {
    echo "$cpack_log" >&2
    echo "cpack failed" >&2
    exit 1
}
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$cpack_log" | tail -1)
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    echo "$cpack_log" >&2
    echo "cpack made no .deb" >&2
    exit 1
fi
realpath "$deb"
