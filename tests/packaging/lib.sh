# shellcheck shell=bash
# Shared by check_install.sh and check_units.sh (sourced, not run): fail, and the build installed
# with `cmake --install` into a temporary prefix, so that what is checked is what a package ships.

fail() {
    echo "FAIL: $*"
    exit 1
}

# Installs the build folder $2 with the cmake $1 into the prefix $3/prefix and sets prefix to it;
# the install's output goes to $3/install.log and is shown when it fails.
install_into_prefix() {
    prefix=$3/prefix
    "$1" --install "$2" --prefix "$prefix" >"$3/install.log" || {
        cat "$3/install.log"
        fail "cmake --install failed"
    }
}
