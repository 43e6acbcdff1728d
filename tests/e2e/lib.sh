# shellcheck shell=bash disable=SC2034
# Shared by the end-to-end scenario scripts (sourced, not run): a virtual display with a tray, the
# real program with a private HOME and XDG folders and no session bus, xdotool to drive it, and
# scenarios that each run under a time bound and clean up after themselves.
#
# A script calls e2e_setup PROGRAM, writes its rules and paths files if it wants, calls
# start_program, then run_scenario NAME SECONDS FUNCTION for each scenario and finally e2e_finish.
# The window has no decorations (there is no window manager), so its controls sit at the offsets
# MainWindow gives them, relative to the window's top left corner.

PanelHeight=24
# Control places in the main window (x y width height).
StartButton="10 34 100 40"
StopButton="120 34 100 40"
EventList="10 350 560 140"

e2e_passed=0
e2e_failed=0
e2e_skipped=0
e2e_pids=()

# Runs the calling script again, once, inside a session bus of its own (dbus-run-session), with
# the arguments it was given.
in_own_session_bus()
{
    if [ -n "${PATHWARDEN_E2E_BUS:-}" ]; then
        return 0
    fi
    if ! command -v dbus-run-session >/dev/null; then
        echo "SKIP: dbus-run-session is not installed"
        exit 77
    fi
    PATHWARDEN_E2E_BUS=1 exec dbus-run-session -- bash "$0" "$@"
}

# Exits with 77 (skipped) unless every named tool is installed.
require_tools()
{
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

fail()
{
    echo "FAIL: $*"
    exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for()
{
    local tenths=$1
    shift
    local _
    for _ in $(seq "$tenths"); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# Makes the private folders, starts Xvfb on a free display and trayer on its top edge (no tray
# when $2 is "no-tray").
e2e_setup()
{
    program=$1
    require_tools Xvfb trayer xdotool xdpyinfo import identify compare
    work=$(mktemp -d)
    home=$work/home
    runtime=$work/runtime
    data=$home/.local/share
    config=$home/.config
    log=$home/pathwarden_log.txt
    rules_file=$data/Pathwarden_rules.dat
    paths_file=$data/Pathwarden_paths.txt
    mkdir -p "$home" "$runtime"
    chmod 0700 "$runtime"
    trap e2e_cleanup EXIT
    # A stopped run still cleans up: the signals end the script through its EXIT trap.
    trap 'exit 143' TERM INT HUP
    trap 'exit 141' PIPE

    exec {display_fd}>"$work/display"
    # -noreset keeps what is set on the root window while no client is connected.
    Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    e2e_pids+=($!)
    exec {display_fd}>&-
    wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    wait_for 100 xdpyinfo || fail "the display $DISPLAY did not answer"
    if [ "${2:-}" != no-tray ]; then
        trayer --edge top --align right --widthtype request --height "$PanelHeight" >/dev/null 2>&1 &
        e2e_pids+=($!)
    fi
}

e2e_cleanup()
{
    local status=$?
    trap '' PIPE
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -f "$work/program.log" ]; then
        echo "--- program output ---"
        cat "$work/program.log"
        if [ -f "$log" ]; then
            echo "--- $log ---"
            cat "$log"
        fi
    fi
    local pid
    for pid in ${e2e_running:-} "${e2e_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # The program is no child of this shell, so `wait` does not wait for it; it saves its lists
    # when it ends, and removing its home under it fails.
    if [ -n "${program_pid:-}" ]; then
        wait_for 50 program_ended || kill -KILL "$program_pid" 2>/dev/null || true
    fi
    # E2E_SHOTS=folder keeps the screen crops the checks compared.
    if [ -n "${E2E_SHOTS:-}" ] && [ -d "$work/shots" ]; then
        mkdir -p "$E2E_SHOTS" && cp -r "$work"/shots/. "$E2E_SHOTS"/ 2>/dev/null || true
    fi
    rm -rf "$work"
}

# Writes the rules file, one rule per argument.
write_rules() { mkdir -p "$data" && printf '%s\n' "$@" >"$rules_file"; }
# Writes the watch paths file, one path per argument.
write_paths() { mkdir -p "$data" && printf '%s\n' "$@" >"$paths_file"; }

# Starts the program, with no session bus unless $bus_address names one.
launch_program()
{
    (
        HOME=$home XDG_RUNTIME_DIR=$runtime XDG_DATA_HOME=$data XDG_CONFIG_HOME=$config \
            XDG_CACHE_HOME=$home/.cache XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS=/etc/xdg \
            DBUS_SESSION_BUS_ADDRESS=${bus_address:-unix:path=$work/no-bus} "$program" >"$work/program.log" 2>&1 &
        echo $! >"$work/program.pid"
        wait $! && echo 0 >"$work/program.status" || echo $? >"$work/program.status"
    ) &
    e2e_pids+=($!)
    wait_for 50 test -s "$work/program.pid" || fail "the program did not start"
    program_pid=$(cat "$work/program.pid")
    e2e_pids+=("$program_pid")
}

# Starts the program and waits for its tray icon to sit in the panel.
start_program()
{
    launch_program
    wait_for 100 find_tray || fail "no tray icon appeared in the panel"
    tray=$(find_tray)
}

# Prints the id of the program's window that sits in the panel: its tray icon.
find_tray()
{
    local window geometry X Y WIDTH HEIGHT SCREEN WINDOW
    for window in $(xdotool search --onlyvisible --class pathwarden 2>/dev/null); do
        # A window found a moment ago may be gone already (the tray replaces the icon's window
        # while it embeds it): skip it rather than read an empty geometry.
        geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || continue
        case $geometry in *WIDTH=*) ;; *) continue ;; esac
        eval "$geometry"
        if [ "$WIDTH" -gt 1 ] && [ "$WIDTH" -le 64 ] && [ "$Y" -lt "$PanelHeight" ]; then
            echo "$window"
            return 0
        fi
    done
    return 1
}

# Prints the tray icon's geometry as shell assignments (X, Y, WIDTH, HEIGHT, ...). The icon's
# window can be replaced while the tray embeds it, so it is looked up afresh each time.
tray_geometry()
{
    local window
    window=$(find_tray) && xdotool getwindowgeometry --shell "$window" 2>/dev/null
}

# Sets X, Y, WIDTH and HEIGHT (locals of the caller) to the tray icon's place.
locate_tray()
{
    local geometry
    for _ in $(seq 50); do
        geometry=$(tray_geometry) && break
        sleep 0.1
    done
    [ -n "$geometry" ] || fail "no tray icon in the panel"
    eval "$geometry"
}

# Waits until the double-click interval (400 ms, less a margin) has passed since the last tray
# click, which a second click within it is ignored as the rest of a double click.
after_double_click_interval()
{
    local last
    last=$(cat "$work/last-tray-click" 2>/dev/null || echo 0)
    awk -v last="$last" -v now="$(now)" 'BEGIN { wait = last + 0.5 - now; if (wait > 0) system("sleep " wait) }'
    now >"$work/last-tray-click"
}

# Waits (5 s at most) for what a tray click toggles, then times the next click from there: the
# program counts the double-click interval from when it handles a click, which a slow
# (instrumented) build does well after the click was sent.
wait_for_toggle()
{
    wait_for 50 "$@" || return 1
    now >"$work/last-tray-click"
}

# Clicks the tray icon, after the double-click interval of the last click: each click toggles.
click_tray()
{
    local X Y WIDTH HEIGHT SCREEN WINDOW
    locate_tray
    after_double_click_interval
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}

# Prints the id of the visible main window; fails when it is hidden.
main_window() { xdotool search --onlyvisible --name '^Pathwarden$' 2>/dev/null | head -1 | grep .; }

# Sets WX and WY to the main window's top left corner.
window_origin()
{
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
    WX=$X
    WY=$Y
}

# Clicks the middle of a control given as "x y width height" in the main window.
click_control()
{
    local x y w h
    read -r x y w h <<<"$1"
    window_origin
    xdotool mousemove $((WX + x + w / 2)) $((WY + y + h / 2)) click 1
}

# Saves to $2 what the screen shows of a control ("x y width height" in the main window).
snap_control()
{
    local x y w h
    read -r x y w h <<<"$1"
    window_origin
    import -window root -crop "${w}x${h}+$((WX + x))+$((WY + y))" +repage "$2"
}

# Saves the tray icon as the screen shows it.
snap_tray()
{
    local X Y WIDTH HEIGHT SCREEN WINDOW
    locate_tray
    import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$1"
}

# Succeeds when two images differ in at least one pixel.
images_differ()
{
    local count
    count=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    [ "${count%% *}" != 0 ]
}

# Succeeds when the log has a line "<time> | $1 | $2".
logged()
{
    [ -f "$log" ] && awk -v tail=" | $1 | $2" '
        length($0) == 19 + length(tail) && substr($0, 20) == tail { found = 1 }
        END { exit !found }' "$log"
}

# Waits up to $3 tenths of a second for the log line of kind $1 and path $2.
await_logged()
{
    wait_for "$3" logged "$1" "$2" || fail "no \"$1\" logged for $2"
}

# Makes files named $1-<n>$2 until one is logged as created: the watches are set up by a worker
# thread after Start, so the first ones may come before them.
await_watching()
{
    local n
    for n in 1 2 3 4 5 6 7 8; do
        : >"$1-$n$2"
        if wait_for 15 logged Created "$1-$n$2"; then return 0; fi
    done
    fail "nothing made in $(dirname "$1") was logged: the folder is not watched"
}

# Opens the window from the tray and clicks Start.
open_window_and_start()
{
    click_tray
    wait_for 50 main_window || fail "a tray click did not show the window"
    click_control "$StartButton"
}

# Quits from the options menu (its last item) and waits for the program to end.
quit_from_menu()
{
    visible_windows() { xdotool search --onlyvisible --class pathwarden 2>/dev/null | wc -l; }
    local before
    before=$(visible_windows)
    click_control "460 38 110 32"
    wait_for 50 test "$(visible_windows)" -gt "$before" || fail "the options menu did not open"
    xdotool key Up Return
    wait_for 100 program_ended || fail "the program did not quit"
    wait_for 20 test -s "$work/program.status"
    [ "$(cat "$work/program.status")" = 0 ] || fail "the program ended with status $(cat "$work/program.status")"
}

program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# Runs FUNCTION as the scenario NAME in a subshell that is stopped after SECONDS. A scenario
# returns 77 to be counted as skipped; its own EXIT trap cleans up what it made.
run_scenario()
{
    local name=$1 bound=$2 function=$3 started status=0
    started=$(now)
    (
        trap 'exit 143' TERM
        set -euo pipefail
        "$function"
    ) &
    local scenario=$!
    (
        sleep "$bound" >/dev/null 2>&1 &
        sleeper=$!
        trap 'kill $sleeper 2>/dev/null; exit 0' TERM
        wait "$sleeper"
        echo "FAIL: $name did not finish within $bound s"
        kill -TERM "$scenario" 2>/dev/null
    ) &
    local watchdog=$!
    e2e_running="$scenario $watchdog"
    wait "$scenario" || status=$?
    e2e_running=
    kill -TERM "$watchdog" 2>/dev/null
    wait "$watchdog" 2>/dev/null || true
    case $status in
        0)
            echo "ok: $name ($(since "$started") s)"
            e2e_passed=$((e2e_passed + 1))
            ;;
        77)
            e2e_skipped=$((e2e_skipped + 1))
            ;;
        *)
            echo "not ok: $name ($(since "$started") s)"
            e2e_failed=$((e2e_failed + 1))
            ;;
    esac
}

# Prints the tally; exits 77 when every scenario was skipped, 1 when one failed.
e2e_finish()
{
    echo "$e2e_passed passed, $e2e_failed failed, $e2e_skipped skipped"
    if [ "$e2e_failed" -gt 0 ]; then exit 1; fi
    if [ "$e2e_passed" -eq 0 ] && [ "$e2e_skipped" -gt 0 ]; then exit 77; fi
    exit 0
}
