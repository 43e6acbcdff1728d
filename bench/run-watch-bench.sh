#!/usr/bin/env bash
# Runs the shared watcher benchmark (../shared/bench/watch-bench.sh beside the repository) with
# the program's watching engine (bench/watch_harness) next to `inotifywait -m -r` on the same
# trees, then prints the longest main-thread block the harness saw during each initial scan.
#
# Usage: bench/run-watch-bench.sh                 (2,000, 20,000 and 100,000 folders)
#        SIZES="2000 20000" bench/run-watch-bench.sh
# Knobs: BUILD_DIR (default build), LATENCY (seconds, default 1.0 as in the program), and every
# knob of watch-bench.sh (SIZES, BURSTS, TOOLS, RACE_TRIALS, RESULTS, ...).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
bench="$repo/../shared/bench/watch-bench.sh"
[[ -f "$bench" ]] || { echo "missing $bench" >&2; exit 2; }

cmake --build "$build" --target watch_harness >/dev/null
harness="$build/bench/watch_harness"

export TOOLS="${TOOLS:-inotifywait custom}"
export WATCH_CMD="$harness --latency ${LATENCY:-1.0} {root}"
export RESULTS="${RESULTS:-${TMPDIR:-/tmp}/watch-bench-results/run-$(date +%Y%m%d-%H%M%S)}"
bash "$bench"

echo
echo "Main thread, longest block during the initial scan (harness, per session):"
python3 - "$RESULTS/results.jsonl" <<'PY'
import json, re, sys
for line in open(sys.argv[1]):
    run = json.loads(line)
    if run["tool"] != "custom":
        continue
    found = []
    for session in run["sessions"]:
        m = re.search(r"finished after ([\d.]+) s; main thread longest block during it: ([\d.]+) ms",
                      session.get("stderr") or "")
        if m:
            found.append(f"{session['phase']}: scan {m.group(1)} s, block {m.group(2)} ms")
    print(f"  {run['dirs']:,} dirs: " + ("; ".join(found) or "not reported"))
PY
