#!/usr/bin/env bash
# Runs every test of the build tree. Widget tests run on Qt's offscreen platform; the tests that
# need a real X display and tray start their own Xvfb and trayer.
set -euo pipefail
cd "$(dirname "$0")/.."
runtime_dir=$(mktemp -d)
chmod 0700 "$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT
export XDG_RUNTIME_DIR="$runtime_dir"
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"
