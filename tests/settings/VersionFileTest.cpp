#include "settings/VersionFile.h"

#include "Version.h"
#include "settings/UpdateState.h"

#include <gtest/gtest.h>

namespace {

/// What a check against `body` tells a user who has seen nothing yet: "up to date", "new <v>"
/// or "no dialog".
std::string firstCheck(QByteArrayView body)
{
    UpdateState state;
    const std::optional<VersionAnnouncement> announcement = parseVersionFile(body);
    if (!announcement) {
        return "no dialog";
    }
    if (takeAnnouncement(state, *announcement) == UpdateResult::UpToDate) {
        return "up to date";
    }
    return "new " + state.latestVersionSeen.toStdString();
}

} // namespace

TEST(VersionFileTest, FirstLines)
{
    const std::string own = ProgramVersion;
    const std::pair<std::string, std::string> cases[] = {
        {"Pathwarden " + own, "up to date"},
        {"Pathwarden 1.00", "new 1.00"},
        {"pathwarden 1.02", "no dialog"},
        {"Version: Pathwarden 1.02", "no dialog"},
        {"   Pathwarden 1.02", "new 1.02"},
        {"Pathwarden " + own + "\r\nFixes.\r\n", "new " + own + "\r"}, // CR LF: the CR stays in the version
        {"Pathwarden  1.02", "up to date"},   // two spaces: an empty field, like the unseen version
        {"\tPathwarden 1.02", "no dialog"},   // only spaces are trimmed
        {"Pathwarden 1.02 beta", "new 1.02"}, // the second field alone
        {"Pathwarden 1.02\0Pathwarden 1.01", "new 1.02"},
        {"", "no dialog"},
        {"<html><head><title>404 Not Found</title></head>\n<body>Not Found</body></html>\n", "no dialog"},
        {"\xff\xfe Pathwarden", "no dialog"},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(firstCheck(QByteArrayView(body.data(), qsizetype(body.size()))), expected) << body;
    }
    // The NUL ends the text; what follows it does not count.
    EXPECT_EQ(firstCheck(QByteArrayView("\0Pathwarden 1.02", 16)), "no dialog");
    EXPECT_EQ(firstCheck(QByteArrayView("Pathwarden 1.03\0Pathwarden 1.01", 31)), "new 1.03");
}

TEST(VersionFileTest, ProgramVersionIsTheProjectVersionAsWritten)
{
    // The about box and the update alerts show this text; rebuilt from CMake's number parts it
    // would read "1.1".
    EXPECT_STREQ(ProgramVersion, "1.01");
}

TEST(VersionFileTest, ReleaseNotesKeepEveryNonEmptyLineInOrder)
{
    const std::optional<VersionAnnouncement> announcement =
        parseVersionFile("Pathwarden 1.02\nFaster start-up.\n\n   \n  Fixes the log file on external disks.  \n");
    ASSERT_TRUE(announcement);
    EXPECT_EQ(announcement->version, QStringLiteral("1.02"));
    EXPECT_EQ(announcement->releaseNotes, QStringLiteral("Faster start-up.\nFixes the log file on external disks.\n"));
}

TEST(VersionFileTest, SeenVersionsWithinOneRun)
{
    const VersionAnnouncement newer{QStringLiteral("1.02"), QStringLiteral("Notes.\n")};
    UpdateState state;
    EXPECT_EQ(takeAnnouncement(state, newer), UpdateResult::UpdateAvailable);
    EXPECT_EQ(state.releaseNotes, QStringLiteral("Notes.\n"));
    // "Download Now" keeps the announced version: the same file is now up to date.
    EXPECT_EQ(takeAnnouncement(state, newer), UpdateResult::UpToDate);
    // "No Thanks!" remembers the program's own version: the same file is offered again.
    state.latestVersionSeen = QString::fromLatin1(ProgramVersion);
    EXPECT_EQ(takeAnnouncement(state, newer), UpdateResult::UpdateAvailable);
    // An older number differs from both texts, so it counts as new.
    EXPECT_EQ(takeAnnouncement(state, {QStringLiteral("0.9"), {}}), UpdateResult::UpdateAvailable);
    EXPECT_EQ(state.latestVersionSeen, QStringLiteral("0.9"));
    EXPECT_EQ(state.releaseNotes, QString());
}
