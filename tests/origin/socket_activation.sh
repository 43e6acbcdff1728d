#!/usr/bin/env bash
# The helper as systemd starts it: the listening SOCK_SEQPACKET socket handed over as fd 3
# (LISTEN_FDS), started on the first client's connection. A client registers through it and is
# told of a change with the program that made it.
# Usage: socket_activation.sh PATHWARDEN_ORIGIN ORIGIN_CLIENT
set -euo pipefail
# wait_for and fail, as the end-to-end scripts have them.
# shellcheck source=../e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
helper=$1
client=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the helper needs root (fanotify with process information)"
    exit 77
fi
if ! command -v systemd-socket-activate >/dev/null; then
    echo "SKIP: systemd-socket-activate is not installed"
    exit 77
fi
work=$(mktemp -d)
pids=()
cleanup()
{
    local status=$? pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        echo "--- activation and helper ---" && cat "$work/helper.log"
        echo "--- client ---" && cat "$work/client.out"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/watched"
systemd-socket-activate --seqpacket -l "$work/origin.socket" "$helper" >"$work/helper.log" 2>&1 &
pids+=($!)
wait_for 50 test -S "$work/origin.socket" || fail "no socket to activate"
"$client" --socket "$work/origin.socket" --watch "$work/watched" >"$work/client.out" 2>&1 &
pids+=($!)
wait_for 100 grep -q '"accepted": true' "$work/client.out" || fail "the activated helper did not accept"
grep -q "Execing $helper" "$work/helper.log" || fail "the helper was not started by the activation"
# The writer stays unreaped until its report: a writer reaped before the helper read its event
# carries no program (its pid may be another process's by then). Its parent, sleep, reaps nothing.
sh -c 'touch "$1" & exec sleep 60' sh "$work/watched/made" &
pids+=($!)
wait_for 100 grep -q "\"path\": \"$work/watched/made\", \"kind\": \"c\".*\"exe\": \"/usr/bin/touch\"" "$work/client.out" ||
    fail "no report naming touch for the new file"
echo "ok - started by socket activation, it serves a client"
