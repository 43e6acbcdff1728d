#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

/// Decodes UTF-8 leniently: every byte that does not begin a well-formed sequence reads as "?".
QString decodeUtf8Leniently(QByteArrayView bytes);

/// Splits text file contents into lines. A line ends at LF, CR, CR LF (one end) or NUL; the last
/// line needs no terminator. Empty lines are kept; a byte-order mark is not skipped.
QStringList readLines(QByteArrayView contents);

/// Reads the lines of a file. False, with `lines` untouched, when the file is missing, a folder
/// or cannot be opened.
bool readLinesFromFile(const QString& path, QStringList& lines);

