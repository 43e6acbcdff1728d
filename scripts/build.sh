#!/usr/bin/env bash
# Configures (once) and builds Pathwarden in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATHWARDEN_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)"
