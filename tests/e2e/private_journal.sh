# shellcheck shell=bash
# Shared by the scripts that headless.sh and fleet.sh run in a mount namespace of their own
# (unshare -m --propagation private): a systemd-journald on tmpfs there, so that the machine's /run
# and journal stay as they are, the service beside it, and the files it is to report. Sourced, not
# run; it sources lib.sh for wait_for and fail.
#
# The outer script passes this file's absolute path in, and the script in the namespace calls:
#   source "$private_journal"
#   end_started_on_exit
#   mount_journal_folders
#   start_private_journald JOURNALD LOG_FILE
#   start_journaled_service OUT_FILE ERR_FILE COMMAND...   (sets service)
#   wait_for 100 watches_folder "$service" FOLDER || fail "..."
#   make_three_files FOLDER
#   stop_journaled_service STATUS_FILE
# Whatever else it starts in the background it hands to remember_started PID, so that it ends too.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# What was started here and may still run, in the order it was started.
started_pids=()

remember_started() { started_pids+=("$1"); }

forget_started()
{
    local pid kept=()
    for pid in "${started_pids[@]}"; do
        if [ "$pid" != "$1" ]; then kept+=("$pid"); fi
    done
    started_pids=("${kept[@]}")
}

# Ends what was started, the last first, as the script ends; its exit status stays.
end_started()
{
    local status=$? index
    for ((index = ${#started_pids[@]} - 1; index >= 0; index--)); do
        kill "${started_pids[$index]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    exit "$status"
}

# A script stopped by a signal ends what it started as well.
end_started_on_exit()
{
    trap end_started EXIT
    trap 'exit 143' TERM INT
}

# Mounts tmpfs on /run/systemd and /run/log, where journald keeps its sockets and a volatile
# journal, and on /var/log/journal where there is one: nothing goes to the machine's persistent
# journal, nor is read from it. Exits 77 (skipped) where a mount is not allowed.
mount_journal_folders()
{
    local folders=(/run/systemd /run/log) folder error
    if [ -d /var/log/journal ]; then folders+=(/var/log/journal); fi
    for folder in "${folders[@]}"; do
        if ! error=$(mount -t tmpfs -o mode=755 tmpfs "$folder" 2>&1); then
            echo "SKIP: no tmpfs could be mounted on $folder: $error"
            exit 77
        fi
    done
    mkdir -p /run/systemd/journal
}

# Starts the systemd-journald $1 and waits for its socket. Its own messages go to the file $2,
# not to the kernel's log. Exits 77 (skipped) where it does not start.
start_private_journald()
{
    SYSTEMD_LOG_TARGET=console "$1" >"$2" 2>&1 &
    remember_started $!
    if ! wait_for 100 test -S /run/systemd/journal/socket; then
        echo "SKIP: systemd-journald did not start here: $(cat "$2")"
        exit 77
    fi
}

# Starts the command after $1 and $2, its standard output to $1 and standard error to $2. Sets
# service.
start_journaled_service()
{
    local out=$1 err=$2
    shift 2
    # As from a terminal: an asynchronous command of a script starts with SIGINT ignored.
    (
        trap - INT
        exec "$@" >"$out" 2>"$err"
    ) &
    service=$!
    remember_started "$service"
}

# Ends the service with SIGTERM and writes its exit status to the file $1.
stop_journaled_service()
{
    local status=0
    kill -TERM "$service"
    wait "$service" || status=$?
    forget_started "$service"
    service=
    echo "$status" >"$1"
}

# Succeeds when process $1 has an inotify watch on the folder $2 (its inode in the fdinfo).
watches_folder()
{
    local inode
    inode=$(printf '%x' "$(stat -c %i "$2")")
    grep -qs "^inotify wd:[0-9]* ino:$inode " /proc/"$1"/fdinfo/*
}

# Makes three empty files in the folder $1: a plain name, one with a line feed and one with the
# byte 0xff, which is no UTF-8.
make_three_files()
{
    : >"$1/plain.txt"
    : >"$1/"$'line\nfeed.txt'
    : >"$1/"$'bad\xff.txt'
}
