#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that are not yet installed among those that
#   run   building and running the program need (`make run`), or
#   test  that and what the tests, fuzzers and benchmarks need besides (`make test`, the default).
# Runs apt-get only when something is missing.
set -euo pipefail
mode=${1:-test}

run_packages=(
    # build
    cmake ninja-build pkg-config g++ make
    qt6-base-dev qt6-multimedia-dev libpcre2-dev libcurl4-openssl-dev libsndfile1-dev
    libglib2.0-dev libxcb1-dev libsystemd-dev
    # Debian's build flags and dpkg-buildpackage for the package (scripts/build-deb.sh)
    dpkg-dev
    # run: Qt's X11 and Wayland platform plugins, and the system sounds
    qt6-qpa-plugins sound-theme-freedesktop
)
# Without a display, scripts/run.sh starts a virtual one with a tray host, and suggests a look at
# it with ImageMagick's import.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    run_packages+=(xvfb trayer x11-utils imagemagick)
fi

test_packages=(
    libgtest-dev libbenchmark-dev
    # the tests that drive the program on a virtual display with a real tray
    xvfb trayer xdotool x11-utils imagemagick dbus
    # a real window manager for the focus and placement tests of alerts and the main window
    openbox
    # a StatusNotifierItem tray host of the tests' own (Python with GLib's D-Bus)
    python3-gi
    # the accessibility tree that screen readers read (AT-SPI)
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    # test certificates for the update check over HTTPS; checking the desktop entry
    openssl desktop-file-utils
    # the fuzzers (libFuzzer with the distribution's clang)
    clang libclang-rt-dev
    # the peer watcher of the benchmarks
    inotify-tools
    # the desktop's own Trash tool (gio trash) for the Trash tests
    libglib2.0-bin
    # the package's check and the fleet test's journal upload and receiver
    lintian systemd-journal-remote
    # the package built the Debian way, and booted into a fresh Debian 12 under systemd-nspawn
    debhelper debootstrap systemd-container
)

case "$mode" in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: $0 [run|test]" >&2
        exit 2
        ;;
esac

missing=()
for package in "${packages[@]}"; do
    # Both sets name the virtual display's packages.
    if [[ " ${missing[*]} " == *" $package "* ]]; then
        continue
    fi
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" </dev/null
