/*
 * Converts watch paths to and from the paths file, with one UTF-8 path on each LF-terminated line.
 * It also supplies the default paths and the text that says how much room is left.
 */
#include "core/WatchPaths.h"

#include "core/LineReader.h"
#include "core/SafeFile.h"

bool fitsOnOneLine(QStringView path)
{
    return !path.contains(u'\n') && !path.contains(u'\r');
}

QByteArray watchPathsFileContents(const WatchPathList& paths)
{
    // Example: "/a" and "/b" give "/a\n/b\n", and an empty list gives an empty file.
    QByteArray contents;
    for (const QString& path : paths) {
        contents += path.toUtf8();
        contents += '\n';
    }
    return contents;
}

WatchPathList watchPathsFromLines(const QStringList& lines)
{
    WatchPathList paths;
    for (const QString& line : lines) {
        // Only empty lines are dropped, so a line made of spaces stays a path.
        if (!line.isEmpty()) {
            paths.append(line);
        }
    }
    return paths;
}

LinesRead readWatchPathsFile(WatchPathList& paths, const QString& path)
{
    // The lambda appends each line it is handed, unchanged; replaceWithLinesOfFile decides which
    // lines reach it.
    return replaceWithLinesOfFile(paths, path, [](WatchPathList& read, const QString& line) { read.append(line); });
}

bool readWatchPaths(WatchPathList& paths, const QString& path)
{
    return foundLines(readWatchPathsFile(paths, path));
}

bool saveWatchPaths(const WatchPathList& paths, const QString& path)
{
    return writeFileAtomically(path, watchPathsFileContents(paths));
}

WatchPathList defaultWatchPaths(const Locations& locations)
{
    return {locations.homeFolder, locations.downloadsFolder, locations.documentsFolder, locations.volumesRoot};
}

QString remainingWatchPathsText(qsizetype pathCount)
{
    return QStringLiteral("You can add up to %1 more Watch Paths").arg(MaxWatchPaths - pathCount);
}
