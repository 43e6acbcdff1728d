// Fuzzes the version-file parser with any body the update server could send.

#include "settings/VersionFile.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

// A body the parser refuses is fine; the fuzzer then only requires that reading it did not crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<VersionAnnouncement> announcement = parseVersionFile(QByteArrayView(data, qsizetype(size)));
    if (!announcement) {
        return 0;
    }
    check(!announcement->version.contains(u' ') && !announcement->version.contains(u'\n'), "the version is one field");
    const QString& notes = announcement->releaseNotes;
    check(notes.isEmpty() || notes.endsWith(u'\n'), "every note line ends in LF");
    // With the LF check above, no line of the notes can be empty, whether it is the first line or
    // one between two others.
    check(!notes.startsWith(u'\n') && !notes.contains(QStringLiteral("\n\n")), "no empty note line");
    check(!notes.contains(QChar(0)), "nothing after a NUL");
    return 0;
}
