/*
 * Tests EventClassifier by feeding it batches of raw records and listing what it reports to a
 * recording sink. The fixture's FakeClock controls the time gap between rename halves. A lone
 * Renamed half is held as pending and pairs with the next half within one clock step. Past that
 * gap the held half is reported alone and the newer half waits in its place. Records marked
 * InTrash turn a pair into a trash move. The NameCreated and NameReplaced marks add a Created or
 * Modified event after the rename. The classifier keeps its pending half between classifyBatch
 * calls, so the order of calls in a test matters.
 */
#include "core/EventClassifier.h"
#include "tests/core/FakeClock.h"
#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

/// Records every reported event as "Kind path".
class RecordingSink final : public FileEventSink {
public:
    void handleFileEvent(const FileEvent& event) override
    {
        // The kind's name, one space, then the path, so for example "Changed Owner /x".
        events.append(eventKindName(event.kind) + u' ' + event.path);
    }
    QStringList events;
};

// Bits that name no event: the classifier ignores them.
constexpr quint32 BitsWithoutAnEvent = 0x1 | 0x2 | 0x10 | 0x10000 | 0x20000;

// Builds a record with no origins.
RawRecord record(const char* path, quint32 flags)
{
    return RawRecord{QByteArray(path), flags, {}};
}

/// A rename half that lies in a Trash's "files" folder, as the event source marks it.
RawRecord trashHalf(const char* path)
{
    return record(path, RecordFlag::Renamed | RecordFlag::InTrash);
}

class ClassifierTest : public testing::Test {
protected:
    // The sink is cleared first so the result holds only this batch's events. The classifier's
    // pending half is not cleared and carries over to the next call.
    QStringList classify(const RawBatch& batch)
    {
        m_sink.events.clear();
        m_classifier.classifyBatch(batch, m_sink);
        return m_sink.events;
    }

    FakeClock m_clock;
    RecordingSink m_sink;
    // Declared after m_clock, so it is constructed after the clock it is given.
    EventClassifier m_classifier{m_clock};
};

} // namespace

// A record's flags yield events in a fixed order: Created, Deleted, Changed Owner, Volume Mounted,
// Volume Unmounted, with Modified after Created. ContentModified together with AttributesChanged
// still gives a single Modified.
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
        // Marks of a rename half mean nothing without the half.
        {RecordFlag::InTrash | RecordFlag::NameCreated | RecordFlag::NameReplaced, {}},
    };
    for (const auto& [flags, expected] : cases) {
        // On failure the flags are printed in hex.
        EXPECT_EQ(classify({record("/x", flags)}), expected) << std::hex << flags;
    }
}

// The other flags of the record are reported at once, while its rename half is held back as
// pending.
TEST_F(ClassifierTest, RenameHalfBetweenOtherFlagsWaits)
{
    EXPECT_EQ(classify({record("/x", RecordFlag::Created | RecordFlag::Renamed | RecordFlag::ContentModified)}),
              (QStringList{"Created /x", "Modified /x"}));
    EXPECT_TRUE(m_classifier.renamePending());
    EXPECT_EQ(m_classifier.pendingRenamePath(), QStringLiteral("/x"));
}

// Gaps of 0 and 1 seconds pair, and so does a negative gap. With a gap of 2, "/old" is reported
// alone. "/new" is then held as pending, stamped with the clock's current reading.
TEST_F(ClassifierTest, HalvesPairWithinOneClockStep)
{
    const std::pair<qint64, QStringList> cases[] = {
        {0, {"Renamed /old", "Renamed /new"}},
        {1, {"Renamed /old", "Renamed /new"}},
        {-5, {"Renamed /old", "Renamed /new"}}, // a clock set back still pairs
        {2, {"Renamed /old"}}, // too late to pair: said alone, never dropped
    };
    for (const auto& [gap, expected] : cases) {
        // A fresh classifier for each case, so a half left pending by the previous case cannot
        // pair.
        EventClassifier classifier(m_clock);
        m_sink.events.clear();
        classifier.classifyBatch({record("/old", RecordFlag::Renamed)}, m_sink);
        m_clock.advance(gap);
        classifier.classifyBatch({record("/new", RecordFlag::Renamed)}, m_sink);
        EXPECT_EQ(m_sink.events, expected) << "gap " << gap;
        EXPECT_EQ(classifier.renamePending(), expected.size() == 1);
        if (expected.size() == 1) {
            EXPECT_EQ(classifier.pendingRenamePath(), QStringLiteral("/new"));
            EXPECT_EQ(classifier.pendingRenameTime(), m_clock.localClockSeconds());
        }
    }
}

// Three halves in one batch: the first two pair whatever their names, and the third is left
// waiting.
TEST_F(ClassifierTest, PairingGoesByArrivalAlone)
{
    const QStringList events = classify(
        {record("/lone", RecordFlag::Renamed), record("/a", RecordFlag::Renamed), record("/b", RecordFlag::Renamed)});
    EXPECT_EQ(events, (QStringList{"Renamed /lone", "Renamed /a"}));
    EXPECT_EQ(m_classifier.pendingRenamePath(), QStringLiteral("/b"));
}

// Even 60 seconds after the first half, a trash half pairs with it. The trash path is reported
// first, then the original path, and nothing is left pending.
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
        EXPECT_EQ(classify({trashHalf(to)}),
                  (QStringList{QStringLiteral("Moved to Trash ") + QString::fromUtf8(to),
                               QStringLiteral("Moved to Trash ") + QString::fromUtf8(from)}));
        EXPECT_FALSE(m_classifier.renamePending());
    }
}

// Two plain Renamed halves pair as Renamed even where a path looks like a Trash folder, because
// only the InTrash mark makes a trash move.
TEST_F(ClassifierTest, AHalfTheEventSourceDoesNotMarkAsInATrashIsAPlainRename)
{
    // Whatever the path looks like: what is a Trash is the event source's to say.
    const std::pair<const char*, const char*> moves[] = {
        {"/media/ann/Disk/a", "/media/ann/Disk/.Trashes/501/a"},
        {"/home/ann/W/b", "/home/ann/W/Trash/files/b"},
        {"/home/ann/c", "/home/ann/.local/share/Trash/info/c.trashinfo"},
    };
    for (const auto& [from, to] : moves) {
        EXPECT_EQ(classify({record(from, RecordFlag::Renamed), record(to, RecordFlag::Renamed)}),
                  (QStringList{QStringLiteral("Renamed ") + QString::fromUtf8(from),
                               QStringLiteral("Renamed ") + QString::fromUtf8(to)}));
    }
}

// A NameCreated second half adds Created after its Renamed, and NameReplaced adds Modified. In a
// restore, the trash half comes first and is reported as Moved to Trash on its own path. The
// destination half then gives only Created. A NameCreated half with no waiting first half gives
// just Created.
TEST_F(ClassifierTest, ANameThatComesIntoBeingByARenameIsCreatedAndOneReplacedIsModified)
{
    using namespace RecordFlag;
    const struct {
        const char* name;
        RawBatch batch;
        QStringList events;
    } cases[] = {
        {"a browser's download renamed into place",
         {record("/d/Unconfirmed 1.crdownload", Renamed), record("/d/setup.deb", Renamed | NameCreated)},
         {"Renamed /d/Unconfirmed 1.crdownload", "Renamed /d/setup.deb", "Created /d/setup.deb"}},
        {"an atomic save over an existing file",
         {record("/a/.x.desktop.ABC123", Renamed), record("/a/x.desktop", Renamed | NameReplaced)},
         {"Renamed /a/.x.desktop.ABC123", "Renamed /a/x.desktop", "Modified /a/x.desktop"}},
        {"rm P; mv tmp P in one batch",
         {record("/a/P", Deleted), record("/a/tmp", Renamed), record("/a/P", Renamed | NameCreated)},
         {"Deleted /a/P", "Renamed /a/tmp", "Renamed /a/P", "Created /a/P"}},
        {"a restore out of the Trash",
         {trashHalf("/home/ann/.local/share/Trash/files/a.pdf"), record("/home/ann/Documents/a.pdf", Renamed | NameCreated)},
         {"Moved to Trash /home/ann/.local/share/Trash/files/a.pdf", "Created /home/ann/Documents/a.pdf"}},
        {"a move into the Trash",
         {record("/home/ann/a.pdf", Renamed), trashHalf("/home/ann/.local/share/Trash/files/a.pdf")},
         {"Moved to Trash /home/ann/.local/share/Trash/files/a.pdf", "Moved to Trash /home/ann/a.pdf"}},
        {"a second half whose first was lost",
         {record("/a/new", Renamed | NameCreated)},
         {"Created /a/new"}},
    };
    // Besides the events, every case must end with no half pending.
    for (const auto& testCase : cases) {
        EventClassifier classifier(m_clock);
        m_sink.events.clear();
        classifier.classifyBatch(testCase.batch, m_sink);
        EXPECT_EQ(m_sink.events, testCase.events) << testCase.name;
        EXPECT_FALSE(classifier.renamePending()) << testCase.name;
    }
}

// Trace: setup.deb waits. After 30 seconds tmp.desktop arrives too late to pair, so setup.deb is
// reported alone and tmp.desktop waits. evil.desktop then pairs with tmp.desktop and adds Created.
TEST_F(ClassifierTest, AWaitingHalfIsNeverPairedWithALaterUnrelatedMove)
{
    // A half moved in from a look-alike Trash waited once; now a new name after a long wait is
    // its own event, and the waiting half is said alone.
    EXPECT_EQ(classify({record("/W/Trash/files/setup.deb", RecordFlag::Renamed)}), QStringList());
    m_clock.advance(30);
    EXPECT_EQ(classify({record("/W/tmp.desktop", RecordFlag::Renamed),
                        record("/W/autostart/evil.desktop", RecordFlag::Renamed | RecordFlag::NameCreated)}),
              (QStringList{"Renamed /W/Trash/files/setup.deb", "Renamed /W/tmp.desktop",
                           "Renamed /W/autostart/evil.desktop", "Created /W/autostart/evil.desktop"}));
    EXPECT_FALSE(m_classifier.renamePending());
}

TEST_F(ClassifierTest, TheDesktopsInfoFileRenameIsARenameNotATrashMove)
{
    // ...the next trashing, writing its info file first, is not reported as trashed.
    EXPECT_EQ(classify({record("/home/ann/.local/share/Trash/info/new.pdf.trashinfo.Q1W2E3", RecordFlag::Renamed),
                        record("/home/ann/.local/share/Trash/info/new.pdf.trashinfo", RecordFlag::Renamed)}),
              (QStringList{"Renamed /home/ann/.local/share/Trash/info/new.pdf.trashinfo.Q1W2E3",
                           "Renamed /home/ann/.local/share/Trash/info/new.pdf.trashinfo"}));
    // The info-file pair left nothing pending, so the original half and the trash half that follow
    // pair as a trash move.
    EXPECT_EQ(classify({record("/home/ann/Documents/new.pdf", RecordFlag::Renamed),
                        trashHalf("/home/ann/.local/share/Trash/files/new.pdf")}),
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

// The two events from the curl record both carry curl. "/to" has no origins, so its line ends
// after the space. The trash move lists the trash path with gio2 before the original path with
// gio. The NameCreated half's Renamed and Created both carry mv2.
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
         withOrigin("/home/ann/.local/share/Trash/files/a.pdf", RecordFlag::Renamed | RecordFlag::InTrash,
                    "/usr/bin/gio2"),
         withOrigin("/tmp.x", RecordFlag::Renamed, "/usr/bin/mv"),
         withOrigin("/x", RecordFlag::Renamed | RecordFlag::NameCreated, "/usr/bin/mv2")},
        sink);
    EXPECT_EQ(sink.events, (QStringList{"/new /usr/bin/curl", "/new /usr/bin/curl", "/from /usr/bin/mv", "/to ",
                                        "/home/ann/.local/share/Trash/files/a.pdf /usr/bin/gio2",
                                        "/home/ann/Documents/a.pdf /usr/bin/gio", "/tmp.x /usr/bin/mv",
                                        "/x /usr/bin/mv2", "/x /usr/bin/mv2"}));
}

TEST_F(ClassifierTest, PathBytesThatAreNotUtf8ReadAsQuestionMarks)
{
    // The lone byte 0xE9 is not valid UTF-8, and the expected path shows it as "?".
    EXPECT_EQ(classify({record("/tmp/caf\xe9.txt", RecordFlag::Created)}), QStringList{"Created /tmp/caf?.txt"});
}
