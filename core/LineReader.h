#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

/// Decodes UTF-8 leniently: every byte that does not begin a well-formed sequence reads as "?".
QString decodeUtf8Leniently(QByteArrayView bytes);

/// Whether every byte of `bytes` belongs to a well-formed UTF-8 sequence, so that
/// `decodeUtf8Leniently` gives the bytes back exactly.
bool isWellFormedUtf8(QByteArrayView bytes);

/// Splits text file contents into lines. A line ends at LF, CR, CR LF (one end) or NUL; the last
/// line needs no terminator. Empty lines are kept; a byte-order mark is not skipped.
QStringList readLines(QByteArrayView contents);

/// What reading the lines of a file came to.
enum class LinesRead {
    Read,             ///< every line was handed over
    SkippedLongLines, ///< every line but those longer than the limit, which were skipped
    Missing,          ///< nothing is there
    NotAFile,         ///< something is there, but not a regular file (a folder, a pipe, a device)
    Unreadable,       ///< a regular file is there, but it cannot be opened or read whole
};

/// The longest line a list file may hold: far beyond any field the editor can write.
inline constexpr qsizetype MaxListLineBytes = 64 * 1024;

/// Reads the file at `path` a block at a time and hands `line` each of its lines that is not
/// empty, split as `readLines` splits. A line longer than `maxLineBytes` is skipped without being
/// held in memory. Never blocks on a pipe.
LinesRead readLinesOfFile(const QString& path, qsizetype maxLineBytes, const std::function<void(QString)>& line);

/// Whether `read` found lines: the whole file, or all of it but the lines too long.
inline bool foundLines(LinesRead read)
{
    return read == LinesRead::Read || read == LinesRead::SkippedLongLines;
}

/// Reads the file at `path` as `readLinesOfFile` does, with lines of at most `MaxListLineBytes`,
/// putting each line into a fresh list with `add(list, line)`; `list` becomes that list when lines
/// were found, and stays untouched otherwise.
template <typename List, typename Add> LinesRead replaceWithLinesOfFile(List& list, const QString& path, Add add)
{
    List read;
    const LinesRead result =
        readLinesOfFile(path, MaxListLineBytes, [&read, &add](const QString& line) { add(read, line); });
    if (foundLines(result)) {
        list = std::move(read);
    }
    return result;
}
