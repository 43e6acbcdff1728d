#!/usr/bin/env bash
# Runs every test of the build tree, then the suite once more in build-asan/, built by
# scripts/build-asan.sh with AddressSanitizer and UndefinedBehaviorSanitizer. Widget tests run on
# Qt's offscreen platform; the tests that need a real X display and tray start their own Xvfb and
# trayer.
#
#   scripts/test.sh [BUILD_DIR...]      (default: build build-asan)
#
# A tree configured with PATHWARDEN_SANITIZE runs with the options below: any memory error,
# undefined behaviour or leak ends the process with a failure, except the library leaks named in
# tests/sanitizer/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
runtime_dir=$(mktemp -d)
chmod 0700 "$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT
export XDG_RUNTIME_DIR="$runtime_dir"

is_sanitized() {
    grep -q '^PATHWARDEN_SANITIZE:BOOL=ON$' "$1/CMakeCache.txt"
}

run_suite() {
    local build_dir=$1
    if is_sanitized "$build_dir"; then
        # No halt_on_error=0: with it a leak is printed and the test still passes. The slow
        # unwinder on every allocation keeps the Qt frames that the suppressions name in the stacks.
        export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0
        export LSAN_OPTIONS=suppressions=$source_dir/tests/sanitizer/lsan.supp:print_suppressions=0
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        echo "Running the tests of $build_dir under AddressSanitizer and UndefinedBehaviorSanitizer"
    else
        unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
    fi
    ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -j "$(nproc)"
}

build_dirs=("$@")
if [ ${#build_dirs[@]} -eq 0 ]; then
    build_dirs=(build build-asan)
fi
# Each tree runs even when one before it failed, so that one run shows every failure.
failed=()
for build_dir in "${build_dirs[@]}"; do
    run_suite "$build_dir" || failed+=("$build_dir")
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "Tests failed in: ${failed[*]}" >&2
    exit 1
fi
