#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# a build folder of their own, and runs one of them for a bounded time.
#
#   scripts/fuzz.sh build BUILD_DIR
#   scripts/fuzz.sh run TARGET BUILD_DIR [SECONDS]     (TARGET: rules_file, watch_paths,
#                                                       version_file or pattern)
#
# Exits 77, which CTest reports as skipped, when clang or the libFuzzer runtime is missing.
# A crash, a sanitizer report, a broken property, an input slower than 10 s or a run above
# 2 GB of memory fails; the input is kept in BUILD_DIR/artifacts/.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
command=${1:?build or run}

# The distribution's default clang (Debian package clang), whatever its version.
find_clang() {
    command -v clang++
}

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

case "$command" in
build)
    build_dir=${2:?build folder}
    clang=$(find_clang) || skip "clang++ is not installed (Debian package clang)"
    probe_dir=$(mktemp -d)
    trap 'rm -rf "$probe_dir"' EXIT
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe_dir/probe.cpp"
    if ! "$clang" -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" 2>"$probe_dir/log"; then
        cat "$probe_dir/log" >&2
        skip "$clang cannot link a libFuzzer target (Debian package libclang-rt-dev)"
    fi
    mkdir -p "$build_dir"
    cmake -S "$source_dir/tests/fuzz/project" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER="$clang" \
        -DCMAKE_BUILD_TYPE= >"$build_dir/configure.log" 2>&1 || {
        cat "$build_dir/configure.log" >&2
        exit 1
    }
    cmake --build "$build_dir" -j "$(nproc)"
    ;;
run)
    target=${2:?target}
    build_dir=${3:?build folder}
    seconds=${4:-25}
    fuzzer="$build_dir/fuzz_$target"
    if [ ! -x "$fuzzer" ]; then
        find_clang >/dev/null || skip "clang++ is not installed (Debian package clang)"
        skip "$fuzzer was not built (the build step was skipped or failed)"
    fi
    corpus="$build_dir/corpus/$target"
    artifacts="$build_dir/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    # New inputs go to the working corpus in the build folder; the committed seeds stay as they are.
    # libFuzzer's own exit codes are moved away from 77, which would read as skipped.
    exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" "$source_dir/tests/fuzz/corpus/$target"
    ;;
*)
    echo "usage: $0 build BUILD_DIR | run TARGET BUILD_DIR [SECONDS]" >&2
    exit 2
    ;;
esac
