#!/usr/bin/env bash
# Installs, with apt-get, whatever Debian packages the build, the program or the tests need and
# are not yet installed. Runs apt-get only when something is missing.
set -euo pipefail

packages=(
    # build
    cmake ninja-build pkg-config g++ make
    qt6-base-dev qt6-qpa-plugins qt6-multimedia-dev libpcre2-dev libcurl4-openssl-dev libsndfile1-dev
    libglib2.0-dev libxcb1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # running without a display, and the tests that drive a real tray
    xvfb trayer xdotool x11-utils imagemagick dbus
    # a StatusNotifierItem tray host of the tests' own (Python with GLib's D-Bus)
    python3-gi
    # test certificates for the update check over HTTPS; checking the desktop entry
    openssl desktop-file-utils
    # the fuzzers (libFuzzer with clang)
    clang-14 libclang-rt-14-dev
    # system sounds and the peer watcher of the benchmarks
    sound-theme-freedesktop inotify-tools
    # the desktop's own Trash tool (gio trash) for the Trash tests
    libglib2.0-bin
)

missing=()
for package in "${packages[@]}"; do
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
