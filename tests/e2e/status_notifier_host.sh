#!/usr/bin/env bash
# The tray of today's desktops: a StatusNotifierItem host (as KDE Plasma's panel or GNOME's
# AppIndicator extension is one) that comes after the program, on a session bus of the test's own
# and with no XEmbed tray. The icon registers once the host is there; each Activate (the panel's
# click, which gives no position: the window follows the pointer) toggles the window, which stays
# on the screen wherever the pointer is; the icon follows watching.
# Usage: status_notifier_host.sh PATH_TO_PATHWARDEN
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
in_own_session_bus "$@"
# The host is Debian's Python with its GObject bindings (python3-gi), whatever python3 is first
# on the path.
require_tools gdbus xprop /usr/bin/python3
if ! /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null; then
    echo "SKIP: python3-gi is not installed"
    exit 77
fi
e2e_setup "$1" no-tray
# The strip a panel would reserve along the top; the window drops down below it.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0,$PanelHeight,1280,$((800 - PanelHeight))"

bus_address=$DBUS_SESSION_BUS_ADDRESS
items=$work/items
launch_program
wait_for 100 grep -q "no system tray yet" "$work/program.log" ||
    fail "the program did not say that it waits for a tray"
/usr/bin/python3 "$(dirname "$0")/sni_host.py" "$items" 2>"$work/host.log" &
e2e_pids+=($!)

# Calls METHOD of INTERFACE on the registered item with the arguments after them; prints the reply.
call_item()
{
    local method=$1 interface=$2 service path
    shift 2
    read -r service path <"$items"
    gdbus call --session --dest "$service" --object-path "$path" --method "$interface.$method" "$@"
}

activate()
{
    after_double_click_interval
    call_item Activate org.kde.StatusNotifierItem 0 0 >/dev/null
}

# The icon's name in the icon theme, which panels that draw icons by name use (empty when none).
icon_name() { call_item Get org.freedesktop.DBus.Properties org.kde.StatusNotifierItem IconName; }

icon_name_is() { case $(icon_name) in *"'$1'"*) return 0 ;; esac; return 1; }

# Waits until the item's IconName is $1; fails with what it is otherwise.
icon_name_becomes()
{
    wait_for 50 icon_name_is "$1" || fail "the item's IconName is $(icon_name), not '$1'"
}

icon_pixels() { call_item Get org.freedesktop.DBus.Properties org.kde.StatusNotifierItem IconPixmap | md5sum; }

icon_registers()
{
    wait_for 100 test -s "$items" || fail "the icon did not register with the tray host that came after it"
}

# Moves the pointer to x = $1, activates the icon and expects the window's left edge at x = $2.
window_left_edge_follows_pointer()
{
    xdotool mousemove "$1" 300
    activate
    wait_for 50 main_window || fail "Activate did not show the window"
    window_origin
    echo "pointer at x = $1: the window at x = $WX, y = $WY"
    [ "$WX" = "$2" ] || fail "with the pointer at x = $1 the window's left edge is at x = $WX, not $2"
    [ "$WY" -ge "$PanelHeight" ] || fail "the window (y = $WY) covers the top panel"
    activate
    wait_for 50 eval '! main_window' || fail "a second Activate did not hide the window"
}

window_stays_on_screen()
{
    window_left_edge_follows_pointer 100 0
    window_left_edge_follows_pointer 640 350
    window_left_edge_follows_pointer 1250 700
}

icon_follows_watching()
{
    local idle
    idle=$(icon_pixels)
    icon_name_becomes com.qelvo.Pathwarden-stopped
    xdotool mousemove 640 300
    activate
    wait_for 50 main_window || fail "Activate did not show the window"
    click_control "$StartButton"
    wait_for 50 test "$(icon_pixels)" != "$idle" || fail "the icon did not change when watching started"
    icon_name_becomes com.qelvo.Pathwarden-watching
    click_control "$StopButton"
    wait_for 50 test "$(icon_pixels)" = "$idle" || fail "the icon was not dimmed again when watching stopped"
    icon_name_becomes com.qelvo.Pathwarden-stopped
}

# The pixmaps the host gets: the whole shield, centred, at every size a panel asks for.
icon_is_whole_and_centred()
{
    local service path
    read -r service path <"$items"
    /usr/bin/python3 "$(dirname "$0")/sni_icon_check.py" "$service" "$path" >"$work/icon-check" ||
        fail "$(cat "$work/icon-check")"
}

# The item's menu, as a panel shows it: the items of a tray program.
menu_lists_the_tray_items()
{
    local service path layout
    read -r service path <"$items"
    layout=$(gdbus call --session --dest "$service" --object-path /MenuBar \
        --method com.canonical.dbusmenu.GetLayout 0 5 "['label']" 2>&1) || fail "no menu: $layout"
    local label
    for label in "Show Pathwarden" "Start Watching" "Manage Rules..." "About Pathwarden" \
        "Read the Pathwarden Guide" "Quit Pathwarden"; do
        case $layout in *"$label"*) ;; *) fail "the menu lacks \"$label\": $layout" ;; esac
    done
}

run_scenario "the icon registers with a tray host that comes after the program" 15 icon_registers
run_scenario "the host gets the whole icon, centred, at every size" 15 icon_is_whole_and_centred
run_scenario "the host gets the tray menu" 15 menu_lists_the_tray_items
run_scenario "the window toggles on Activate and stays on the screen wherever the pointer is" 30 window_stays_on_screen
run_scenario "the icon follows watching, by pixmaps and by name" 15 icon_follows_watching
run_scenario "Quit from the options menu" 15 quit_from_menu
e2e_finish
