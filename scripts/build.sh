#!/usr/bin/env bash
# Configures and builds Pathwarden in build/: everything, or with `program` only the program and
# its resources (no tests or benchmarks, so that their libraries need not be installed).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
    all) with_tests=ON ;;
    program) with_tests=OFF ;;
    *)
        echo "usage: $0 [all|program]" >&2
        exit 2
        ;;
esac
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATHWARDEN_WERROR=ON \
    -DPATHWARDEN_BUILD_TESTS=$with_tests -DPATHWARDEN_BUILD_BENCH=$with_tests >/dev/null
cmake --build build -j "$(nproc)"
