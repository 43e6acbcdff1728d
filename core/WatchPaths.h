#pragma once

#include "core/LineReader.h"
#include "platform/Locations.h"

#include <QString>
#include <QStringList>

/// The ordered watch paths, kept exactly as entered.
using WatchPathList = QStringList;

/// The number of watch paths the user interface offers room for. Reading the file does not cap it.
inline constexpr qsizetype MaxWatchPaths = 16;

/// True when `path` fits on one line of the paths file: a folder whose name holds a line feed or
/// CR would be read back as other paths, so it cannot be a watch path.
bool fitsOnOneLine(QStringView path);

/// The whole paths file for `paths`: each path in UTF-8 followed by LF.
QByteArray watchPathsFileContents(const WatchPathList& paths);

/// The watch paths of a paths file's lines: every non-empty line, unchanged.
WatchPathList watchPathsFromLines(const QStringList& lines);

/// Replaces `paths` with the non-empty lines of the file at `path` (nothing trimmed; a line too
/// long to be a path skipped), and says how the reading went; `paths` stays untouched when nothing
/// could be read.
LinesRead readWatchPathsFile(WatchPathList& paths, const QString& path);

/// `readWatchPathsFile`, true when the file could be read.
bool readWatchPaths(WatchPathList& paths, const QString& path);

/// Writes `paths` to `path` atomically. False, with the file untouched, when it cannot be written.
bool saveWatchPaths(const WatchPathList& paths, const QString& path);

/// The four default watch paths: home, Downloads, Documents and the volumes root.
WatchPathList defaultWatchPaths(const Locations& locations);

/// The text of the label under the watch path list, e.g. "You can add up to 12 more Watch Paths".
QString remainingWatchPathsText(qsizetype pathCount);
