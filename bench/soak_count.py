#!/usr/bin/env python3
"""Counts, for bench/soak.sh, the events the watch harness reported against the operations made.

Usage: soak_count.py EVENTS BURSTS HARNESS_STDERR

EVENTS holds the harness's "<Kind> | <path>" lines. BURSTS has one line per burst,
"j n t0 t3 t_seen stalled shape" (CLOCK_MONOTONIC seconds: first operation, last operation,
marker seen; stalled is 1 when the harness was paused through the burst).
A "cycle" burst j made files __b{j}_{i} (i < n), renamed every even one to __r{j}_{i}, then
deleted all, so each file owes "Created", an even one two "Renamed" and a "Deleted" of its new
name, an odd one a "Deleted". A "kept" burst made the files, waited, then deleted them, the
harness paused through each half: each file owes "Created" and "Deleted". Overflows are the probe's "soak-probe: IN_Q_OVERFLOW at T" lines.
"""
import re
import sys

NAME = re.compile(r"__([br])(\d+)_(\d+)$")


def main():
    events_path, bursts_path, stderr_path = sys.argv[1:4]
    bursts = {}
    for line in open(bursts_path):
        j, n, t0, t3, seen, stalled, *shape = line.split()
        bursts[int(j)] = {"n": int(n), "t0": float(t0), "t3": float(t3), "seen": float(seen), "stalled": stalled == "1",
                          "kept": shape == ["kept"]}
    # One byte per file and burst: bit 1 Created, 2 Renamed old, 4 Renamed new, 8 Deleted.
    got = {j: bytearray(b["n"]) for j, b in bursts.items()}
    kinds = {"Created": 1, "Deleted": 8}
    others = 0
    with open(events_path, "rb") as events:
        for raw in events:
            kind, _, path = raw.decode(errors="replace").rstrip("\n").partition(" | ")
            match = NAME.search(path)
            if not match:
                continue
            side, j, i = match.group(1), int(match.group(2)), int(match.group(3))
            if j not in got or i >= len(got[j]):
                continue
            if kind == "Renamed":
                got[j][i] |= 2 if side == "b" else 4
            elif kind == "Created" and side == "b":
                got[j][i] |= 1
            elif kind == "Deleted" and (side == "r") == (i % 2 == 0 and not bursts[j]["kept"]):
                got[j][i] |= 8
            elif kind not in ("Modified", "Changed Owner"):
                others += 1
    overflows = [float(m.group(1)) for m in re.finditer(r"IN_Q_OVERFLOW at ([\d.]+)", open(stderr_path).read())]

    totals = {"ops": 0, "expected": 0, "lost": 0, "lost_in_overflow_bursts": 0, "overflows": len(overflows)}
    print(f"{'burst':>5} {'files':>7} {'ops':>7} {'gen s':>6} {'seen s':>6} {'created':>8} {'renamed':>8} "
          f"{'deleted':>8} {'lost':>7} {'overflows':>9}  paused")
    for j in sorted(bursts):
        b, flags = bursts[j], got[j]
        n = b["n"]
        even = 0 if b["kept"] else (n + 1) // 2
        created = sum(1 for f in flags if f & 1)
        renamed = sum(1 for i in range(0, n, 2) if flags[i] & 2) + sum(1 for i in range(0, n, 2) if flags[i] & 4)
        deleted = sum(1 for f in flags if f & 8)
        expected = n + 2 * even + n
        lost = expected - created - renamed - deleted
        ops = n + even + n
        overflowed = sum(1 for t in overflows if b["t0"] <= t <= b["seen"])
        totals["ops"] += ops
        totals["expected"] += expected
        totals["lost"] += lost
        if overflowed:
            totals["lost_in_overflow_bursts"] += lost
        print(f"{j:>5} {n:>7} {ops:>7} {b['t3'] - b['t0']:>6.2f} {b['seen'] - b['t3']:>6.2f} {created:>8} "
              f"{renamed:>8} {deleted:>8} {lost:>7} {overflowed:>9}  "
              f"{'creations, deletions' if b['kept'] else 'yes' if b['stalled'] else ''}")
    print(f"total: {totals['ops']} operations, {totals['expected']} events expected, {totals['lost']} lost "
          f"({totals['lost_in_overflow_bursts']} of them in bursts with a kernel overflow), "
          f"{totals['overflows']} kernel overflow(s), {others} unexpected event(s)")
    lost_clean = totals["lost"] - totals["lost_in_overflow_bursts"]
    return 1 if lost_clean else 0


if __name__ == "__main__":
    sys.exit(main())
