#include "core/EventClassifier.h"
#include "platform/Locations.h"
#include "tests/core/FakeClock.h"
#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

/// Records every reported event as "Kind path".
class RecordingSink final : public FileEventSink {
public:
    void handleFileEvent(const FileEvent& event) override
    {
        events.append(eventKindName(event.kind) + u' ' + event.path);
    }
    QStringList events;
};

const QStringList LinuxTrashMarkers = freedesktopTrashMarkers(QStringLiteral("/home/ann/.local/share/"), 1000);

// Bits that name no event: the classifier ignores them.
constexpr quint32 BitsWithoutAnEvent = 0x1 | 0x2 | 0x10 | 0x10000 | 0x20000;

RawRecord record(const char* path, quint32 flags)
{
    return RawRecord{QByteArray(path), flags, {}};
}

class ClassifierTest : public testing::Test {
protected:
    QStringList classify(const RawBatch& batch)
    {
        m_sink.events.clear();
        m_classifier.classifyBatch(batch, m_sink);
        return m_sink.events;
    }

    FakeClock m_clock;
    RecordingSink m_sink;
    EventClassifier m_classifier{m_clock, LinuxTrashMarkers};
};

} // namespace

TEST_F(ClassifierTest, EachFlagGivesItsEventsInFixedOrder)
{
    const std::pair<quint32, QStringList> cases[] = {
        {RecordFlag::Created, {"Created /x"}},
        {RecordFlag::Deleted, {"Deleted /x"}},
        {RecordFlag::OwnerChanged, {"Changed Owner /x"}},
        {RecordFlag::AttributesChanged, {"Modified /x"}},
        {RecordFlag::ContentModified | RecordFlag::AttributesChanged, {"Modified /x"}},
        {RecordFlag::Mounted, {"Volume Mounted /x"}},
        {RecordFlag::Unmounted, {"Volume Unmounted /x"}},
        {RecordFlag::ContentModified | RecordFlag::Created, {"Created /x", "Modified /x"}},
        {RecordFlag::Unmounted | RecordFlag::Mounted | RecordFlag::OwnerChanged | RecordFlag::Deleted |
             RecordFlag::Created,
         {"Created /x", "Deleted /x", "Changed Owner /x", "Volume Mounted /x", "Volume Unmounted /x"}},
        {BitsWithoutAnEvent, {}},
    };
    for (const auto& [flags, expected] : cases) {
        EXPECT_EQ(classify({record("/x", flags)}), expected) << std::hex << flags;
    }
}

TEST_F(ClassifierTest, RenameHalfBetweenOtherFlagsWaits)
{
    EXPECT_EQ(classify({record("/x", RecordFlag::Created | RecordFlag::Renamed | RecordFlag::ContentModified)}),
              (QStringList{"Created /x", "Modified /x"}));
    EXPECT_TRUE(m_classifier.renamePending());
    EXPECT_EQ(m_classifier.pendingRenamePath(), QStringLiteral("/x"));
}

TEST_F(ClassifierTest, HalvesPairWithinOneClockStep)
{
    const std::pair<qint64, QStringList> cases[] = {
        {0, {"Renamed /old", "Renamed /new"}},
        {1, {"Renamed /old", "Renamed /new"}},
        {-5, {"Renamed /old", "Renamed /new"}}, // a clock set back still pairs
        {2, {}},
    };
    for (const auto& [gap, expected] : cases) {
        EventClassifier classifier(m_clock, LinuxTrashMarkers);
        m_sink.events.clear();
        classifier.classifyBatch({record("/old", RecordFlag::Renamed)}, m_sink);
        m_clock.advance(gap);
        classifier.classifyBatch({record("/new", RecordFlag::Renamed)}, m_sink);
        EXPECT_EQ(m_sink.events, expected) << "gap " << gap;
        EXPECT_EQ(classifier.renamePending(), expected.isEmpty());
        if (expected.isEmpty()) {
            EXPECT_EQ(classifier.pendingRenamePath(), QStringLiteral("/new"));
            EXPECT_EQ(classifier.pendingRenameTime(), m_clock.localClockSeconds());
        }
    }
}

TEST_F(ClassifierTest, PairingGoesByArrivalAlone)
{
    const QStringList events = classify(
        {record("/lone", RecordFlag::Renamed), record("/a", RecordFlag::Renamed), record("/b", RecordFlag::Renamed)});
    EXPECT_EQ(events, (QStringList{"Renamed /lone", "Renamed /a"}));
    EXPECT_EQ(m_classifier.pendingRenamePath(), QStringLiteral("/b"));
}

TEST_F(ClassifierTest, MoveToTrashReportsBothPaths)
{
    const std::pair<const char*, const char*> moves[] = {
        {"/home/ann/Documents/a.pdf", "/home/ann/.local/share/Trash/files/a.pdf"},
        {"/media/ann/Disk/b.png", "/media/ann/Disk/.Trash-1000/files/b.png"},
        {"/media/ann/Disk/c.png", "/media/ann/Disk/.Trash/1000/files/c.png"},
    };
    for (const auto& [from, to] : moves) {
        m_clock.advance(60); // however long the first half has waited
        EXPECT_EQ(classify({record(from, RecordFlag::Renamed)}), QStringList());
        m_clock.advance(60);
        EXPECT_EQ(classify({record(to, RecordFlag::Renamed)}),
                  (QStringList{QStringLiteral("Moved to Trash ") + QString::fromUtf8(to),
                               QStringLiteral("Moved to Trash ") + QString::fromUtf8(from)}));
        EXPECT_FALSE(m_classifier.renamePending());
    }
}

TEST_F(ClassifierTest, LookalikeTrashFoldersPairAsRenames)
{
    const std::pair<const char*, const char*> moves[] = {
        {"/media/ann/Disk/a", "/media/ann/Disk/.Trashes/501/a"},
        {"/media/ann/Disk/b", "/media/ann/Disk/.trash-1000/files/b"},
        {"/home/ann/c", "/home/ann/.local/share/trash/files/c"},
        {"/home/ann/d", "/home/ann/.trash/d"},
    };
    for (const auto& [from, to] : moves) {
        EXPECT_EQ(classify({record(from, RecordFlag::Renamed), record(to, RecordFlag::Renamed)}),
                  (QStringList{QStringLiteral("Renamed ") + QString::fromUtf8(from),
                               QStringLiteral("Renamed ") + QString::fromUtf8(to)}));
    }
}

TEST_F(ClassifierTest, PuttingBackFromTheTrashLeavesTheNewPathWaiting)
{
    EXPECT_EQ(classify({record("/home/ann/.local/share/Trash/files/a.pdf", RecordFlag::Renamed),
                        record("/home/ann/Documents/a.pdf", RecordFlag::Renamed)}),
              QStringList{"Moved to Trash /home/ann/.local/share/Trash/files/a.pdf"});
    EXPECT_EQ(m_classifier.pendingRenamePath(), QStringLiteral("/home/ann/Documents/a.pdf"));
}

TEST_F(ClassifierTest, OnlyTheFilesFolderOfOurOwnTrashIsTheTrash)
{
    const std::pair<const char*, bool> cases[] = {
        {"/home/ann/.local/share/Trash/files/a.pdf", true},
        {"/home/ann/.local/share/Trash/files/folder/inner.txt", true},
        {"/home/ann/.local/share/Trash/files/name\nwith line feed", true},
        {"/home/ann/.local/share/Trash/files", false}, // the folder itself, as made or moved
        {"/home/ann/.local/share/Trash/info/a.pdf.trashinfo", false},
        {"/home/ann/.local/share/Trash/info/a.pdf.trashinfo.Q1W2E3", false},
        {"/home/ann/.local/share/Trash/expunged/a.pdf", false},
        {"/home/ann/.local/share/Trash/directorysizes", false},
        {"/home/bob/.local/share/Trash/files/a.pdf", false},
        {"/home/ann/Documents/Trash/files/a.pdf", false},
        {"/media/ann/Disk/.Trash-1000/files/b.png", true},
        {"/.Trash-1000/files/b.png", true},
        {"/media/ann/Disk/.Trash-1000/info/b.png.trashinfo", false},
        {"/media/ann/Disk/.Trash-1001/files/b.png", false},
        {"/media/ann/Disk/.Trash-10000/files/b.png", false},
        {"/media/ann/Disk/.Trash-1000/b.png", false},
        {"/media/ann/Disk/.Trash/1000/files/c.png", true},
        {"/media/ann/Disk/.Trash/1000/info/c.png.trashinfo", false},
        {"/media/ann/Disk/.Trash/10001/files/c.png", false},
        {"/media/ann/Disk/.Trash/files/c.png", false},
    };
    for (const auto& [path, inTrash] : cases) {
        EXPECT_EQ(m_classifier.isTrashPath(QString::fromUtf8(path)), inTrash) << path;
    }
}

TEST_F(ClassifierTest, TheDesktopsInfoFileRenameIsARenameNotATrashMove)
{
    // An item put back from the Trash leaves its new path waiting...
    classify({record("/home/ann/.local/share/Trash/files/old.pdf", RecordFlag::Renamed),
              record("/home/ann/Documents/old.pdf", RecordFlag::Renamed)});
    m_clock.advance(10);
    // ...which the next trashing, writing its info file first, must not report as trashed.
    EXPECT_EQ(classify({record("/home/ann/.local/share/Trash/info/new.pdf.trashinfo.Q1W2E3", RecordFlag::Renamed),
                        record("/home/ann/.local/share/Trash/info/new.pdf.trashinfo", RecordFlag::Renamed)}),
              (QStringList{"Renamed /home/ann/.local/share/Trash/info/new.pdf.trashinfo.Q1W2E3",
                           "Renamed /home/ann/.local/share/Trash/info/new.pdf.trashinfo"}));
    EXPECT_EQ(classify({record("/home/ann/Documents/new.pdf", RecordFlag::Renamed),
                        record("/home/ann/.local/share/Trash/files/new.pdf", RecordFlag::Renamed)}),
              (QStringList{"Moved to Trash /home/ann/.local/share/Trash/files/new.pdf",
                           "Moved to Trash /home/ann/Documents/new.pdf"}));
}

/// Records every reported event's path with the executables of its origins.
class OriginSink final : public FileEventSink {
public:
    void handleFileEvent(const FileEvent& event) override
    {
        QStringList executables;
        for (const EventOrigin& origin : event.origins) {
            executables.append(QString::fromUtf8(origin.executable));
        }
        events.append(event.path + u' ' + executables.join(u','));
    }
    QStringList events;
};

TEST_F(ClassifierTest, EveryEventCarriesTheOriginsOfItsOwnRecord)
{
    const auto withOrigin = [](const char* path, quint32 flags, const char* executable) {
        EventOrigin origin;
        origin.pid = 1;
        origin.executable = executable;
        return RawRecord{QByteArray(path), flags, {origin}};
    };
    OriginSink sink;
    m_classifier.classifyBatch(
        {withOrigin("/new", RecordFlag::Created | RecordFlag::ContentModified, "/usr/bin/curl"),
         withOrigin("/from", RecordFlag::Renamed, "/usr/bin/mv"), record("/to", RecordFlag::Renamed),
         withOrigin("/home/ann/Documents/a.pdf", RecordFlag::Renamed, "/usr/bin/gio"),
         withOrigin("/home/ann/.local/share/Trash/files/a.pdf", RecordFlag::Renamed, "/usr/bin/gio2")},
        sink);
    EXPECT_EQ(sink.events, (QStringList{"/new /usr/bin/curl", "/new /usr/bin/curl", "/from /usr/bin/mv", "/to ",
                                        "/home/ann/.local/share/Trash/files/a.pdf /usr/bin/gio2",
                                        "/home/ann/Documents/a.pdf /usr/bin/gio"}));
}

TEST_F(ClassifierTest, PathBytesThatAreNotUtf8ReadAsQuestionMarks)
{
    EXPECT_EQ(classify({record("/tmp/caf\xe9.txt", RecordFlag::Created)}), QStringList{"Created /tmp/caf?.txt"});
}

TEST(ClassifierMacos, TrashTestIsACaseSensitiveSubstring)
{
    FakeClock clock;
    RecordingSink sink;
    EventClassifier classifier(clock, {QStringLiteral("/.Trash/")});
    EXPECT_TRUE(classifier.isTrashPath(u"/Users/ann/.Trash/a"));
    EXPECT_FALSE(classifier.isTrashPath(u"/Volumes/Disk/.Trashes/501/a"));
    EXPECT_FALSE(classifier.isTrashPath(u"/Users/ann/.trash/a"));
}
