#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// Replaces the file at `path` with exactly `contents`: written to a new file in the same folder,
/// every write checked, flushed to disk with fsync, then renamed over the old one. A symbolic link
/// to a regular file is followed (any other item at `path` is replaced), and an existing file's
/// permissions are kept; a new file gets 0666 less the umask. False, with the old file untouched and no temporary file
/// left, when any step fails (a full disk, no permission, a folder at `path`); the reason is logged under
/// pathwarden.files.
bool writeFileAtomically(const QString& path, QByteArrayView contents);
