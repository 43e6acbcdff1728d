#!/usr/bin/env bash
# Configures and builds everything in build-asan/ (or the folder given) with AddressSanitizer and
# UndefinedBehaviorSanitizer, for the second run of the tests (scripts/test.sh). -O1 keeps the
# instrumented tests fast enough while the reports still point at the right lines; the
# benchmarks stay in because two engine tests drive their watch harness.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-asan}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DPATHWARDEN_SANITIZE=ON -DPATHWARDEN_WERROR=ON -DPATHWARDEN_BUILD_TESTS=ON -DPATHWARDEN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
