#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

/// Whether reading a file goes through a symbolic link at its name.
enum class SymbolicLinks { Follow, Refuse };

/// Reads the whole file at `path` when it is a regular file (a symbolic link to one counts,
/// unless `links` refuses them) of at most `maxSize` bytes (-1: any size). Nothing when it is
/// missing, cannot be opened or read, is larger, or is anything else: a folder, a pipe, a device
/// or a socket. Never blocks on a pipe nobody writes to.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxSize = -1,
                                          SymbolicLinks links = SymbolicLinks::Follow);

/// True when `path` names a regular file, or a symbolic link to one.
bool isRegularFile(const QString& path);

/// Whether `name` is of the form of the temporary files that `writeFileAtomically` makes for a
/// target named `targetName`: the name, ".", and 13 characters of 0-9 and a-z.
bool isTemporaryFileName(QStringView name, QStringView targetName);

/// Removes the temporary files that interrupted saves of `path` left beside it (only names of
/// exactly that form, only regular files). Returns how many it removed. Call only while no other
/// copy of the program can be saving.
int removeStrayTemporaryFiles(const QString& path);

/// Replaces the file at `path` with exactly `contents`: written to a new file in the same folder,
/// every write checked, flushed to disk with fsync, then renamed over the old one. A symbolic link
/// to a regular file is followed (any other item at `path` is replaced), and an existing file's
/// permissions are kept; a new file is private (0600). False, with the old file untouched and no temporary file
/// left, when any step fails (a full disk, no permission, a folder at `path`); the reason is logged under
/// pathwarden.files.
bool writeFileAtomically(const QString& path, QByteArrayView contents);
