#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

/// Decodes UTF-8 leniently: every byte that does not begin a well-formed sequence reads as "?".
QString decodeUtf8Leniently(QByteArrayView bytes);

/// Splits text file contents into lines. A line ends at LF, CR, CR LF (one end) or NUL; the last
/// line needs no terminator. Empty lines are kept; a byte-order mark is not skipped.
QStringList readLines(QByteArrayView contents);

/// Reads the lines of a file. False, with `lines` untouched, when it is missing, cannot be read,
/// or is not a regular file (a folder, a pipe, a device); never blocks.
bool readLinesFromFile(const QString& path, QStringList& lines);
