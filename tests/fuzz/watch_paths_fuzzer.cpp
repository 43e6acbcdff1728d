// Fuzzes the watch-paths reader: any bytes load without a crash, every path read is non-empty
// and on one line, and saving what was loaded and loading it again gives the same paths.

#include "core/LineReader.h"
#include "core/WatchPaths.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace {

/// The paths of a paths file, read as readWatchPaths reads them (without the file).
WatchPathList pathsOf(QByteArrayView contents)
{
    return watchPathsFromLines(readLines(contents));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const WatchPathList loaded = pathsOf(QByteArrayView(data, qsizetype(size)));
    for (const QString& path : loaded) {
        check(!path.isEmpty(), "no empty path");
        check(!path.contains(u'\n') && !path.contains(u'\r') && !path.contains(QChar(0)), "one line per path");
    }
    check(pathsOf(watchPathsFileContents(loaded)) == loaded, "saved paths read back unchanged");
    check(!remainingWatchPathsText(loaded.size()).isEmpty(), "the label has a text");
    return 0;
}
