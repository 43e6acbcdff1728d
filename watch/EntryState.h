#pragma once

#include <QtGlobal>

#include <optional>
#include <string>
#include <sys/types.h>

/// Owner and group of a file.
struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;

    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

/// What the engine knows of one entry of a watched folder.
struct EntryState {
    /// 0 while the entry has not been read yet.
    quint64 inode = 0;
    quint64 size = 0;
    /// The change time in nanoseconds: whole seconds would miss a rewrite of the same size.
    qint64 changeTimeNs = 0;
    FileOwner owner;
    bool isFolder = false;

    friend bool operator==(const EntryState&, const EntryState&) = default;
};

/// Reads entry `name` of the folder open as `folderFd` (or a whole path with AT_FDCWD; an empty
/// name reads `folderFd` itself) without following a symbolic link; nullopt when it cannot be read.
std::optional<EntryState> readEntryState(int folderFd, const char* name);

/// Reads the entry at the whole path `path`, of any length, without following a symbolic link in
/// its last name; nullopt when it cannot be read.
std::optional<EntryState> readEntryStateOf(const std::string& path);
