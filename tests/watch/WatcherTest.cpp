/*
 * Integration tests of Watcher over real inotify, built on WatchFixture. Each test prepares files
 * under a temporary root, starts watching, changes the filesystem, and compares what reached
 * RecordingSink with the expected list of path and kind pairs. settle writes a marker file and
 * waits for it, so every earlier change is known to be delivered before the record is compared.
 * Trash tests give the watcher a data folder inside the root, some through PrivateDataFolder's
 * XDG_DATA_HOME, so the home Trash lies under the watch. Tests that need root, a mount or the gio
 * tool skip themselves when it is not available.
 */
#include "watch/Watcher.h"

#include "platform/Locations.h"
#include "tests/watch/WatchFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool makeFolder(const QString& path)
{
    // mkpath also makes every missing folder above the path, and succeeds when the folder already
    // exists.
    return QDir().mkpath(path);
}

bool renamePath(const QString& from, const QString& to)
{
    // Calls rename(2) directly, so a move is one kernel rename with paired from and to halves;
    // encodeName gives the bytes the filesystem uses, which keeps names with line feeds or odd
    // characters intact.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

/// Runs a command to its end; false, with what it said, when it fails.
bool run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    // An empty environment means the child inherits the test's own.
    if (!environment.isEmpty()) {
        process.setProcessEnvironment(environment);
    }
    // Channels are merged so that on failure one read gives stdout and stderr together.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout, a crash and a non-zero exit code all count as failure.
    const bool ok =
        process.waitForFinished(WaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok) {
        std::cerr << qPrintable(program) << ": " << process.readAll().constData() << '\n';
    }
    return ok;
}

/// Trashes `path` with the desktop's own tool, as a user whose home is `home`.
bool gioTrash(const QString& path, const QString& home)
{
    // Starts from the whole environment so PATH and the session variables stay, then overrides
    // HOME and XDG_DATA_HOME so the tool trashes into that home's .local/share/Trash.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    return run(QStringLiteral("gio"), {QStringLiteral("trash"), path}, environment);
}

/// Makes `folder` the data folder, and so its Trash the user's, until it goes out of scope.
class PrivateDataFolder {
public:
    explicit PrivateDataFolder(const QString& folder)
        : m_saved(qgetenv("XDG_DATA_HOME"))
    {
        // Sets the variable for the whole process; the tests read the platform data folder while
        // it is set, so it must be constructed before makeWatcher.
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    }
    // A null saved value means the variable was unset, so it is unset again; otherwise the old
    // value is put back.
    ~PrivateDataFolder() { m_saved.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", m_saved); }
    // Not copyable, since two copies would each restore the variable in their destructors.
    PrivateDataFolder(const PrivateDataFolder&) = delete;
    PrivateDataFolder& operator=(const PrivateDataFolder&) = delete;

private:
    const QByteArray m_saved;
};

/// The descriptors of this process open on an inotify instance.
QList<int> inotifyDescriptors()
{
    QList<int> found;
    // Each open descriptor of this process appears as a symlink under /proc/self/fd.
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // The buffer is zero-filled and readlink may write at most one byte less than its size;
        // readlink adds no terminator, so the spare zero keeps strcmp safe.
        char target[64] = {};
        const QByteArray link = "/proc/self/fd/" + name.toLatin1();
        // An inotify instance's descriptor links to the anonymous inode named anon_inode:inotify.
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 && std::strcmp(target, "anon_inode:inotify") == 0) {
            found.append(name.toInt());
        }
    }
    return found;
}

class WatcherTest : public WatchFixture {
protected:
    void SetUp() override
    {
        WatchFixture::SetUp();
        // A single watch path, the root with a trailing slash.
        m_paths = {m_root + u'/'};
    }

    /// Starts watching and waits until every folder is watched.
    void startAndWaitUntilWatched() { ASSERT_TRUE(startWatching()); }

    /// Creates a marker file in `folder` and waits for it: everything done before has then
    /// been delivered. The marker's event is removed from the record.
    bool settle(const QString& folder)
    {
        // A fresh numbered name each time, so a marker is never mistaken for a change to an
        // earlier one.
        const QString marker = folder + QStringLiteral("/marker-%1").arg(++m_markers);
        if (!writeFile(marker) || !waitForEvent(marker, EventKind::Created)) {
            return false;
        }
        // Drops every record of the marker seen so far, so a test compares only the events it
        // caused.
        m_sink.events.removeIf([&marker](const Event& event) { return event.path == marker; });
        return true;
    }

    QList<Event> eventsFor(const QString& path) const
    {
        QList<Event> result;
        for (const Event& event : m_sink.events) {
            if (event.path == path) {
                result.append(event);
            }
        }
        return result;
    }

    int m_markers = 0;
};

TEST_F(WatcherTest, ReportsCreateModifyAndDelete)
{
    const QString file = m_root + QStringLiteral("/notes.txt");
    startAndWaitUntilWatched();
    // The view is told Watching exactly once on a successful start.
    EXPECT_EQ(m_view.states, QList{WatchState::Watching});

    ASSERT_TRUE(writeFile(file));
    ASSERT_TRUE(waitForEvent(file, EventKind::Created));
    // Settling after the Created wait also takes in any Modified from the first write, which the
    // clear then removes.
    ASSERT_TRUE(settle(m_root));
    m_sink.events.clear();

    ASSERT_TRUE(writeFile(file, "more\n")); // open, truncate, write and close: one "Modified"
    ASSERT_TRUE(settle(m_root));
    // Rewriting an existing file gives a single Modified, with no Created or Deleted.
    EXPECT_EQ(m_sink.events, (QList<Event>{{file, EventKind::Modified}}));
    m_sink.events.clear();

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(settle(m_root));
    // Removing the file gives only Deleted.
    EXPECT_EQ(m_sink.events, (QList<Event>{{file, EventKind::Deleted}}));
}

TEST_F(WatcherTest, NothingFromBeforeTheStartIsReported)
{
    ASSERT_TRUE(makeFolder(m_root + QStringLiteral("/sub")));
    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/sub/early.txt")));
    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/early.txt")));
    startAndWaitUntilWatched();
    // Files made before the start give no events; the marker written in sub shows sub is watched,
    // yet its existing file was not reported.
    ASSERT_TRUE(settle(m_root + QStringLiteral("/sub")));
    EXPECT_EQ(m_sink.events, QList<Event>());
}

TEST_F(WatcherTest, RenameInsideReportsOldPathFirst)
{
    const QString from = m_root + QStringLiteral("/sub/old.txt");
    const QString to = m_root + QStringLiteral("/new.txt");
    ASSERT_TRUE(makeFolder(m_root + QStringLiteral("/sub")));
    ASSERT_TRUE(writeFile(from));
    startAndWaitUntilWatched();

    ASSERT_TRUE(renamePath(from, to));
    // Waiting for Created on the new path ensures the whole rename has been delivered.
    ASSERT_TRUE(waitForEvent(to, EventKind::Created));
    // The new name came into being by the rename: created, right after the two halves.
    EXPECT_EQ(m_sink.events,
              (QList<Event>{{from, EventKind::Renamed}, {to, EventKind::Renamed}, {to, EventKind::Created}}));
}

TEST_F(WatcherTest, MovesInFromOutsideAreCreatedAndMovesOutAreDeleted)
{
    // The kernel tells by the cookie that no other half will come: `mv /tmp/x ~/.config/autostart/`
    // must reach the rules.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // The home Trash's files folder under the private data folder set below; it exists before the
    // watcher starts.
    const QString trash = m_root + QStringLiteral("/data/Trash/files");
    const struct {
        const char* name;
        QString from;
        QString to;
        Event event;
    } cases[] = {
        {"out", m_root + QStringLiteral("/leaving.txt"), outside.path() + QStringLiteral("/leaving.txt"),
         {m_root + QStringLiteral("/leaving.txt"), EventKind::Deleted}},
        {"in", outside.path() + QStringLiteral("/arriving.desktop"), m_root + QStringLiteral("/arriving.desktop"),
         {m_root + QStringLiteral("/arriving.desktop"), EventKind::Created}},
        {"folder out", m_root + QStringLiteral("/gone"), outside.path() + QStringLiteral("/gone"),
         {m_root + QStringLiteral("/gone"), EventKind::Deleted}},
        // A move into a Trash stays a rename half, which the classifier reports as moved to the Trash.
        {"into the Trash", outside.path() + QStringLiteral("/old.pdf"), trash + QStringLiteral("/old.pdf"),
         {trash + QStringLiteral("/old.pdf"), EventKind::MovedToTrash}},
    };
    // Set before makeWatcher reads the data folder, and kept until the test ends.
    const PrivateDataFolder dataFolder(m_root + QStringLiteral("/data"));
    ASSERT_TRUE(makeFolder(trash));
    ASSERT_TRUE(makeFolder(m_root + QStringLiteral("/gone/inner")));
    // The home Trash now comes from the platform's data folder, which is root/data.
    makeWatcher(Locations::linux().dataFolder);
    startAndWaitUntilWatched();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_sink.events.clear();
        // The folder case already exists; files are written here and settled first, so their own
        // Created is not counted.
        if (!QFileInfo::exists(testCase.from)) {
            ASSERT_TRUE(writeFile(testCase.from));
        }
        ASSERT_TRUE(settle(m_root));
        m_sink.events.clear();

        // Each single-sided move is expected to produce exactly one record.
        ASSERT_TRUE(renamePath(testCase.from, testCase.to));
        ASSERT_TRUE(settle(m_root));
        EXPECT_EQ(m_sink.events, QList<Event>{testCase.event});
        // No first half of a rename is left waiting in the classifier after any of these moves.
        EXPECT_FALSE(m_classifier->renamePending());
    }
    // The folder moved out is no longer watched under its old name.
    m_sink.events.clear();
    // A write inside the moved-out folder at its new place must produce nothing, shown by an empty
    // record after settling.
    ASSERT_TRUE(writeFile(outside.path() + QStringLiteral("/gone/inner/later.txt")));
    ASSERT_TRUE(settle(m_root));
    EXPECT_EQ(m_sink.events, QList<Event>());
}

TEST_F(WatcherTest, MoveIntoTheTrashUnderThePrivateDataFolder)
{
    const PrivateDataFolder dataFolder(m_root + QStringLiteral("/data"));
    const QString document = m_root + QStringLiteral("/Documents/report.pdf");
    const QString trashed = m_root + QStringLiteral("/data/Trash/files/report.pdf");
    ASSERT_TRUE(makeFolder(m_root + QStringLiteral("/Documents")));
    ASSERT_TRUE(makeFolder(m_root + QStringLiteral("/data/Trash/files")));
    ASSERT_TRUE(writeFile(document));
    makeWatcher(Locations::linux().dataFolder);
    startAndWaitUntilWatched();

    // Both paths lie inside the watch, so the kernel reports both halves of the rename.
    ASSERT_TRUE(renamePath(document, trashed));
    ASSERT_TRUE(waitForEvent(document, EventKind::MovedToTrash));
    // The Trash path comes first, then the original path, both as MovedToTrash and with no Renamed
    // halves.
    EXPECT_EQ(m_sink.events, (QList<Event>{{trashed, EventKind::MovedToTrash}, {document, EventKind::MovedToTrash}}));
}

TEST_F(WatcherTest, TrashedWithTheDesktopsToolWhetherTheTrashExistedOrNot)
{
    // Skipped rather than failed where the desktop tool is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) {
        GTEST_SKIP() << "gio (package libglib2.0-bin) is not installed";
    }
    const struct {
        const char* name;
        const char* file;
        bool trashExists;
    } cases[] = {
        {"a fresh account", "a.pdf", false},
        {"an existing Trash", "a.pdf", true},
        {"a fresh account, a hostile name", "line\nfeed %41 \x1b[1m.pdf", false},
    };
    int caseNumber = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case has its own home, so its Trash is either new or made only by the earlier trash
        // in that case.
        const QString home = m_root + QStringLiteral("/home%1").arg(++caseNumber);
        const QString data = home + QStringLiteral("/.local/share");
        const QString trash = data + QStringLiteral("/Trash");
        const QString name = QString::fromUtf8(testCase.file);
        const QString document = home + QStringLiteral("/Documents/") + name;
        const QString trashed = trash + QStringLiteral("/files/") + name;
        ASSERT_TRUE(makeFolder(home + QStringLiteral("/Documents")));
        ASSERT_TRUE(makeFolder(data));
        ASSERT_TRUE(writeFile(document));
        if (testCase.trashExists) {
            ASSERT_TRUE(writeFile(home + QStringLiteral("/Documents/earlier.txt")));
            // Trashing another file first makes the Trash and its subfolders exist before watching
            // begins.
            ASSERT_TRUE(gioTrash(home + QStringLiteral("/Documents/earlier.txt"), home));
        }
        m_paths = {home + u'/'};
        // The old watcher is dropped before the sink is cleared, so none of its records can land
        // in this case.
        m_watcher.reset();
        m_sink.events.clear();
        makeWatcher(data);
        startAndWaitUntilWatched();

        ASSERT_TRUE(gioTrash(document, home));
        // Waiting for the original path's MovedToTrash shows the whole move was classified.
        ASSERT_TRUE(waitForEvent(document, EventKind::MovedToTrash));
        ASSERT_TRUE(settle(home));
        QList<Event> trashMoves;
        for (const Event& event : m_sink.events) {
            if (event.kind == EventKind::MovedToTrash) {
                trashMoves.append(event);
            }
        }
        // Only MovedToTrash records count here; the tool also writes the info file and may create
        // folders.
        EXPECT_EQ(trashMoves, (QList<Event>{{trashed, EventKind::MovedToTrash}, {document, EventKind::MovedToTrash}}));
        // The item appearing in the files folder is not also reported as created.
        EXPECT_FALSE(m_sink.events.contains(Event{trashed, EventKind::Created}));
        // The info file the tool writes is reported as Created under its .trashinfo name.
        EXPECT_TRUE(m_sink.events.contains(
            Event{trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"), EventKind::Created}));
        if (!testCase.trashExists) {
            // When the tool made the Trash, the Trash and both of its subfolders are reported as
            // created.
            for (const QString& folder : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
                EXPECT_TRUE(m_sink.events.contains(Event{folder, EventKind::Created})) << qPrintable(folder);
            }
        }
        EXPECT_FALSE(m_classifier->renamePending());

        // Put back: its place in the Trash is reported, and its new path is created; nothing waits.
        m_sink.events.clear();
        // Putting back is a rename from the Trash's files folder to the original place.
        ASSERT_TRUE(renamePath(trashed, document));
        ASSERT_TRUE(waitForEvent(trashed, EventKind::MovedToTrash));
        ASSERT_TRUE(settle(home));
        // The Trash path is reported as MovedToTrash and the restored path as Created, with no
        // pending half.
        EXPECT_EQ(m_sink.events, (QList<Event>{{trashed, EventKind::MovedToTrash}, {document, EventKind::Created}}));
        EXPECT_FALSE(m_classifier->renamePending());
    }
}

/// Trashes `paths` into the home Trash under `data` as the desktop's library does, with no
/// pause between the steps: the new Trash folders, each item's .trashinfo (reserved, written
/// beside it, renamed into place), then the item itself.
bool trashAtOnce(const QString& data, const QStringList& paths)
{
    const QString trash = data + QStringLiteral("/Trash");
    if (!makeFolder(trash + QStringLiteral("/info")) || !makeFolder(trash + QStringLiteral("/files"))) {
        return false;
    }
    for (const QString& path : paths) {
        const QString name = path.section(u'/', -1);
        const QString info = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        // Path is percent-encoded with slashes kept, which the reader decodes back.
        const QByteArray contents =
            "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=2026-12-12T10:00:00\n";
        // An empty info file first reserves the name; the contents then go into a file beside it,
        // which a rename puts in place, and only then is the item moved. Any failed step ends the
        // helper with false.
        if (!writeFile(info, {}) || !writeFile(info + QStringLiteral(".Q2X7Z3"), contents) ||
            !renamePath(info + QStringLiteral(".Q2X7Z3"), info) ||
            !renamePath(path, trash + QStringLiteral("/files/") + name)) {
            return false;
        }
    }
    return true;
}

// gio trash starts slowly enough that the new Trash may be watched before the first move; this
// leaves the engine no time at all, as a file manager that trashes several items at once does.
TEST_F(WatcherTest, SeveralItemsTrashedAtOnceIntoATrashMadeThatMoment)
{
    const QString data = m_root + QStringLiteral("/data");
    const QString documents = m_root + QStringLiteral("/Documents/");
    // Names with a space, a percent sign and a line feed, and a folder holding a subfolder.
    const QStringList names = {QStringLiteral("a.pdf"), QStringLiteral("b c%41.pdf"), QStringLiteral("line\nfeed.pdf"),
                               QStringLiteral("folder")};
    QStringList paths;
    for (const QString& name : names) {
        paths.append(documents + name);
    }
    ASSERT_TRUE(makeFolder(documents + QStringLiteral("folder/inside")));
    // Only the first three are files; the fourth, folder, was made above together with its inside.
    for (const QString& path : paths.first(3)) {
        ASSERT_TRUE(writeFile(path));
    }
    ASSERT_TRUE(makeFolder(data));
    // The watcher starts before any Trash exists; trashAtOnce then creates it with no pause before
    // the moves.
    makeWatcher(data);
    startAndWaitUntilWatched();

    ASSERT_TRUE(trashAtOnce(data, paths));
    for (const QString& path : paths) {
        ASSERT_TRUE(waitForEvent(path, EventKind::MovedToTrash)) << qPrintable(path);
    }
    ASSERT_TRUE(settle(m_root));
    for (const QString& name : names) {
        const QString trashed = data + QStringLiteral("/Trash/files/") + name;
        // Each item gives exactly one record under its Trash path and one under its original path.
        EXPECT_EQ(eventsFor(trashed), (QList<Event>{{trashed, EventKind::MovedToTrash}}));
        EXPECT_EQ(eventsFor(documents + name), (QList<Event>{{documents + name, EventKind::MovedToTrash}}));
    }
    // What the trashed folder holds was there before: nothing below it is reported as created.
    EXPECT_TRUE(eventsFor(data + QStringLiteral("/Trash/files/folder/inside")).isEmpty());
    EXPECT_FALSE(m_classifier->renamePending());
}

TEST_F(WatcherTest, TrashedOnADriveWithoutItsTrashFolderYet)
{
    // Mounting an image needs root, so the test is skipped for any other user.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a disk image needs root";
    }
    // Each tool is looked for on PATH first, then in /sbin and /usr/sbin.
    for (const char* tool : {"gio", "mkfs.ext2", "mount", "umount"}) {
        if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty() &&
            QStandardPaths::findExecutable(QString::fromUtf8(tool), {"/sbin", "/usr/sbin"}).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    // gio refuses a tmpfs: the drive is an ext2 image on a loop device.
    const QString image = m_root + QStringLiteral("/drive.img");
    const QString drive = m_root + QStringLiteral("/drive");
    const QString home = m_root + QStringLiteral("/home");
    ASSERT_TRUE(makeFolder(drive));
    ASSERT_TRUE(makeFolder(home + QStringLiteral("/.local/share")));
    QFile imageFile(image);
    // A 4 MiB file to format as ext2 and mount through a loop device.
    ASSERT_TRUE(imageFile.open(QIODevice::WriteOnly) && imageFile.resize(4 * 1024 * 1024));
    imageFile.close();
    ASSERT_TRUE(run(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-F"), image}));
    // A failed mount is skipped rather than failed, since a root shell may still be refused loop
    // devices.
    if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, drive})) {
        GTEST_SKIP() << "mounting a disk image on a loop device is not permitted here";
    }
    // On leaving scope the watcher is destroyed first, then the image is unmounted.
    const auto unmount = qScopeGuard([this, &drive] {
        m_watcher.reset();
        run(QStringLiteral("umount"), {drive});
    });
    // The drive's Trash for this uid, .Trash-UID at its top, which does not exist yet.
    const QString trash = drive + QStringLiteral("/.Trash-%1").arg(::getuid());
    m_paths = {drive + u'/'};
    // The home Trash lies elsewhere, so the drive's Trash is a volume Trash.
    makeWatcher(home + QStringLiteral("/.local/share"));
    startAndWaitUntilWatched();

    // The first trash makes the drive's Trash; the second finds it.
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        SCOPED_TRACE(qPrintable(name));
        m_sink.events.clear();
        const QString file = drive + u'/' + name;
        const QString trashed = trash + QStringLiteral("/files/") + name;
        ASSERT_TRUE(writeFile(file));
        // The Created is awaited so the file is known to the watcher before it is trashed.
        ASSERT_TRUE(waitForEvent(file, EventKind::Created));
        ASSERT_TRUE(gioTrash(file, home));
        ASSERT_TRUE(waitForEvent(file, EventKind::MovedToTrash));
        ASSERT_TRUE(settle(drive));
        EXPECT_EQ(eventsFor(trashed), (QList<Event>{{trashed, EventKind::MovedToTrash}}));
        // last() is used because earlier records of the file, such as its Created, are expected
        // too.
        EXPECT_EQ(eventsFor(file).last(), (Event{file, EventKind::MovedToTrash}));
        EXPECT_FALSE(m_classifier->renamePending());
    }
}

TEST_F(WatcherTest, ChmodIsModifiedOnlyAndChownIsChangedOwner)
{
    const QString modeChanged = m_root + QStringLiteral("/mode.txt");
    const QString ownerChanged = m_root + QStringLiteral("/owner.txt");
    ASSERT_TRUE(writeFile(modeChanged));
    ASSERT_TRUE(writeFile(ownerChanged));
    startAndWaitUntilWatched();

    // A mode change alone is expected to produce only Modified.
    ASSERT_EQ(::chmod(QFile::encodeName(modeChanged).constData(), 0600), 0);
    ASSERT_TRUE(waitForEvent(modeChanged, EventKind::Modified));
    ASSERT_TRUE(settle(m_root));
    EXPECT_EQ(eventsFor(modeChanged), (QList<Event>{{modeChanged, EventKind::Modified}}));

    // Only the ownership part needs root; the mode check above still counts when the rest is
    // skipped.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    // Gives the file to a uid and gid 4321 above the test's own, so both owner and group change.
    ASSERT_EQ(::chown(QFile::encodeName(ownerChanged).constData(), ::getuid() + 4321, ::getgid() + 4321), 0);
    ASSERT_TRUE(waitForEvent(ownerChanged, EventKind::ChangedOwner));
    ASSERT_TRUE(settle(m_root));
    // ChangedOwner comes first, then a Modified for the same change.
    EXPECT_EQ(eventsFor(ownerChanged),
              (QList<Event>{{ownerChanged, EventKind::ChangedOwner}, {ownerChanged, EventKind::Modified}}));
}

TEST_F(WatcherTest, FilesWrittenIntoNewFoldersAtOnceAreAllReported)
{
    startAndWaitUntilWatched();
    const QString top = m_root + QStringLiteral("/a");
    const QStringList folders{top, top + QStringLiteral("/b"), top + QStringLiteral("/b/c")};
    // One mkpath makes all three nested folders at once after watching began.
    ASSERT_TRUE(makeFolder(folders.last()));
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& name : {QStringLiteral("one.txt"), QStringLiteral("two.txt")}) {
            files.append(folder + u'/' + name);
            // Files are written without waiting for the new folders to be watched; every folder
            // and file is still expected as Created.
            ASSERT_TRUE(writeFile(files.last()));
        }
    }
    for (const QString& path : folders + files) {
        EXPECT_TRUE(waitForEvent(path, EventKind::Created)) << qPrintable(path);
    }
}

TEST_F(WatcherTest, WhatAFolderMovedInHoldsIsReportedAsCreated)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString parcel = outside.path() + QStringLiteral("/parcel");
    ASSERT_TRUE(makeFolder(parcel + QStringLiteral("/inner")));
    ASSERT_TRUE(writeFile(parcel + QStringLiteral("/run.sh")));
    ASSERT_TRUE(writeFile(parcel + QStringLiteral("/inner/payload.desktop")));
    startAndWaitUntilWatched();

    const QString arrived = m_root + QStringLiteral("/parcel");
    // The folder arrives with contents that were never created under the watch; every item inside
    // it is expected as Created.
    ASSERT_TRUE(renamePath(parcel, arrived));
    for (const QString& path : {arrived + QStringLiteral("/run.sh"), arrived + QStringLiteral("/inner"),
                                arrived + QStringLiteral("/inner/payload.desktop")}) {
        EXPECT_TRUE(waitForEvent(path, EventKind::Created)) << qPrintable(path);
    }
    // Its tree is watched too.
    const QString later = arrived + QStringLiteral("/inner/later.txt");
    // A file written afterwards shows the arrived tree got watches of its own.
    ASSERT_TRUE(writeFile(later));
    EXPECT_TRUE(waitForEvent(later, EventKind::Created));
}

TEST_F(WatcherTest, SymlinkLoopsAndUnreadableFoldersNeitherHangNorStopWatching)
{
    const QString loops = m_root + QStringLiteral("/loops");
    const QString locked = m_root + QStringLiteral("/locked");
    ASSERT_TRUE(makeFolder(loops));
    ASSERT_TRUE(makeFolder(locked + QStringLiteral("/inner")));
    // up points back at the root and self at its own folder, so following links while scanning
    // would never end.
    ASSERT_TRUE(QFile::link(m_root, loops + QStringLiteral("/up")));
    ASSERT_TRUE(QFile::link(QStringLiteral("."), loops + QStringLiteral("/self")));
    // Mode 0 makes locked and its inner folder unreadable; the guard restores it so the temporary
    // folder can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const auto unlock = qScopeGuard([&locked] { ::chmod(QFile::encodeName(locked).constData(), 0700); });
    startAndWaitUntilWatched();

    const QString file = loops + QStringLiteral("/after.txt");
    ASSERT_TRUE(writeFile(file));
    // Watching continued past the loops and the unreadable folder, since a later file is still
    // seen.
    ASSERT_TRUE(waitForEvent(file, EventKind::Created));
    ASSERT_TRUE(settle(m_root));
    // Reached once, under its real place only.
    EXPECT_EQ(m_sink.events, (QList<Event>{{file, EventKind::Created}, {file, EventKind::Modified}}));
}

TEST_F(WatcherTest, MountedAndUnmountedTmpfsUnderAWatchPath)
{
    const QString mountPoint = m_root + QStringLiteral("/volume");
    ASSERT_TRUE(makeFolder(mountPoint));
    startAndWaitUntilWatched();

    const QByteArray target = QFile::encodeName(mountPoint);
    // mount(2) needs privilege; the test is skipped when it is refused.
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
    }
    // MNT_DETACH lets the cleanup succeed even when the mount is still busy.
    auto unmount = qScopeGuard([&target] { ::umount2(target.constData(), MNT_DETACH); });
    // Mounting over a watched folder is expected as VolumeMounted on the mount point.
    ASSERT_TRUE(waitForEvent(mountPoint, EventKind::VolumeMounted));

    const QString file = mountPoint + QStringLiteral("/on-volume.txt");
    ASSERT_TRUE(writeFile(file));
    ASSERT_TRUE(waitForEvent(file, EventKind::Created));

    ASSERT_EQ(::umount2(target.constData(), 0), 0);
    // The mount is already gone, so the guard must not unmount again.
    unmount.dismiss();
    ASSERT_TRUE(waitForEvent(mountPoint, EventKind::VolumeUnmounted));
}

TEST_F(WatcherTest, AWorkerThatCanNoLongerReadTheKernelQueueEndsWatchingAndSaysSo)
{
    // The descriptors open before the start, so the one the watcher opens can be found as the
    // difference.
    const QList<int> before = inotifyDescriptors();
    startAndWaitUntilWatched();
    QList<int> made = inotifyDescriptors();
    made.removeIf([&before](int fd) { return before.contains(fd); });
    // Exactly one new inotify instance, which must be the worker's.
    ASSERT_EQ(made.size(), 1);
    const QString written = m_root + QStringLiteral("/before-the-failure.txt");
    ASSERT_TRUE(writeFile(written));
    ASSERT_TRUE(waitForEvent(written, EventKind::Created));
    QList<WatchWarning> failures;
    QObject::connect(m_watcher.get(), &Watcher::watchingFailed,
                     [&failures](const WatchWarning& warning) { failures.append(warning); });

    // The worker's inotify descriptor now leads to a pipe with no writer: it reads an end of file.
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[1]);
    // dup3 replaces the descriptor under the same number, so the worker keeps using the value it
    // holds.
    ASSERT_EQ(::dup3(pipeEnds[0], made.front(), O_CLOEXEC), made.front());
    ::close(pipeEnds[0]);
    // A worker asleep in poll still holds the old instance: a change wakes it.
    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/wake-up.txt")));

    ASSERT_TRUE(QTest::qWaitFor([&failures] { return !failures.isEmpty(); }, WaitMs));
    // The first failure reported is that watching ended.
    EXPECT_EQ(failures.front().kind, WatchWarning::Kind::WatchingEnded);
    EXPECT_FALSE(m_watcher->isWatching());
    // The view shows Stopped and keeps the WatchingEnded warning.
    EXPECT_EQ(m_view.states.last(), WatchState::Stopped);
    ASSERT_FALSE(m_view.warnings.isEmpty());
    EXPECT_EQ(m_view.warnings.last().kind, WatchWarning::Kind::WatchingEnded);
    // Watching can start again.
    ASSERT_TRUE(startWatching());
    const QString after = m_root + QStringLiteral("/after-the-restart.txt");
    ASSERT_TRUE(writeFile(after));
    EXPECT_TRUE(waitForEvent(after, EventKind::Created));
}

TEST_F(WatcherTest, ANameThatComesIntoBeingByARenameIsCreatedOrModified)
{
    const QString data = m_root + QStringLiteral("/data");
    const QString trash = data + QStringLiteral("/Trash/files");
    const QString downloads = m_root + QStringLiteral("/Downloads");
    const QString autostart = m_root + QStringLiteral("/autostart");
    ASSERT_TRUE(makeFolder(trash) && makeFolder(downloads) && makeFolder(autostart));
    ASSERT_TRUE(writeFile(autostart + QStringLiteral("/existing.desktop")));
    ASSERT_TRUE(writeFile(autostart + QStringLiteral("/plain.txt")));
    ASSERT_TRUE(makeFolder(m_root + QStringLiteral("/staging/inside")));
    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/staging/inside/old.txt")));
    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/replaced.txt")));
    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/to-trash.pdf")));
    makeWatcher(data);
    startAndWaitUntilWatched();

    const QString download = downloads + QStringLiteral("/setup.deb");
    const QString partial = downloads + QStringLiteral("/Unconfirmed 123.crdownload");
    const QString newEntry = autostart + QStringLiteral("/new.desktop");
    const QString existing = autostart + QStringLiteral("/existing.desktop");
    const QString renamed = autostart + QStringLiteral("/renamed.txt");
    const QString folder = m_root + QStringLiteral("/placed");
    const QString replaced = m_root + QStringLiteral("/replaced.txt");
    const QString trashed = trash + QStringLiteral("/to-trash.pdf");
    const QString restored = autostart + QStringLiteral("/restored.pdf");
    // Each case has an action, the records it must produce once the writes' own Modified events
    // are removed, and the path whose last expected kind ends the wait.
    const struct {
        const char* name;
        std::function<bool()> act;
        QList<Event> events;
        QString lastPath;
    } cases[] = {
        {"a browser's download renamed into place",
         [&] { return writeFile(partial) && renamePath(partial, download); },
         {{partial, EventKind::Created}, {partial, EventKind::Renamed}, {download, EventKind::Renamed},
          {download, EventKind::Created}},
         download},
        {"an atomic save of a new file, as GLib writes it",
         [&] {
             return writeFile(autostart + QStringLiteral("/.new.desktop.ABC123")) &&
                    renamePath(autostart + QStringLiteral("/.new.desktop.ABC123"), newEntry);
         },
         {{autostart + QStringLiteral("/.new.desktop.ABC123"), EventKind::Created},
          {autostart + QStringLiteral("/.new.desktop.ABC123"), EventKind::Renamed},
          {newEntry, EventKind::Renamed},
          {newEntry, EventKind::Created}},
         newEntry},
        {"an atomic save over an existing file",
         [&] {
             return writeFile(autostart + QStringLiteral("/.existing.desktop.XYZ")) &&
                    renamePath(autostart + QStringLiteral("/.existing.desktop.XYZ"), existing);
         },
         {{autostart + QStringLiteral("/.existing.desktop.XYZ"), EventKind::Created},
          {autostart + QStringLiteral("/.existing.desktop.XYZ"), EventKind::Renamed},
          {existing, EventKind::Renamed},
          {existing, EventKind::Modified}},
         existing},
        {"a plain rename of an existing file to a new name",
         [&] { return renamePath(autostart + QStringLiteral("/plain.txt"), renamed); },
         {{autostart + QStringLiteral("/plain.txt"), EventKind::Renamed}, {renamed, EventKind::Renamed},
          {renamed, EventKind::Created}},
         renamed},
        {"a folder renamed into place: its contents are not new",
         [&] { return renamePath(m_root + QStringLiteral("/staging"), folder); },
         {{m_root + QStringLiteral("/staging"), EventKind::Renamed}, {folder, EventKind::Renamed},
          {folder, EventKind::Created}},
         folder},
        {"a move into the Trash",
         [&] { return renamePath(m_root + QStringLiteral("/to-trash.pdf"), trashed); },
         {{trashed, EventKind::MovedToTrash}, {m_root + QStringLiteral("/to-trash.pdf"), EventKind::MovedToTrash}},
         m_root + QStringLiteral("/to-trash.pdf")},
        {"a restore out of the Trash",
         [&] { return renamePath(trashed, restored); },
         {{trashed, EventKind::MovedToTrash}, {restored, EventKind::Created}},
         restored},
        {"rm P; mv tmp P in one go",
         [&] {
             return writeFile(m_root + QStringLiteral("/tmp.txt")) && QFile::remove(replaced) &&
                    renamePath(m_root + QStringLiteral("/tmp.txt"), replaced);
         },
         {{m_root + QStringLiteral("/tmp.txt"), EventKind::Created}, {replaced, EventKind::Deleted},
          {m_root + QStringLiteral("/tmp.txt"), EventKind::Renamed}, {replaced, EventKind::Renamed},
          {replaced, EventKind::Created}},
         replaced},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Settling and clearing first starts each case from an empty record, whatever the previous
        // case left behind.
        ASSERT_TRUE(settle(m_root));
        m_sink.events.clear();
        ASSERT_TRUE(testCase.act());
        ASSERT_TRUE(waitForEvent(testCase.lastPath, testCase.events.last().kind));
        ASSERT_TRUE(settle(m_root));
        // Writes give Modified events of their own; the order of the rest is what counts.
        QList<Event> events = m_sink.events;
        // Modified is kept only for existing.desktop, where a save over an existing file is
        // expected as Modified instead of Created.
        events.removeIf([](const Event& event) {
            return event.kind == EventKind::Modified && !event.path.endsWith(QStringLiteral("existing.desktop"));
        });
        EXPECT_EQ(events, testCase.events);
        // Every case completes its rename pairing, leaving no half waiting.
        EXPECT_FALSE(m_classifier->renamePending());
    }
    // What the folder renamed into place held is not reported again.
    EXPECT_TRUE(eventsFor(folder + QStringLiteral("/inside/old.txt")).isEmpty());
}

TEST_F(WatcherTest, AFolderThatOnlyLooksLikeATrashIsAFolderLikeAnyOther)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString data = m_root + QStringLiteral("/data");
    const QString lookalike = m_root + QStringLiteral("/W/Trash/files");
    // A .Trash-UID folder inside the watch, but not at a mount point.
    const QString volumeLike = m_root + QStringLiteral("/W/.Trash-%1/files").arg(::getuid());
    const QString autostart = m_root + QStringLiteral("/W/autostart");
    ASSERT_TRUE(makeFolder(data) && makeFolder(lookalike) && makeFolder(volumeLike) && makeFolder(autostart));
    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/W/tmp.desktop")));
    makeWatcher(data);
    startAndWaitUntilWatched();

    // Moved in from outside: new here, whatever the folder is called; and the next rename is
    // itself, never paired with a half of the first.
    ASSERT_TRUE(writeFile(outside.path() + QStringLiteral("/setup.deb")));
    ASSERT_TRUE(writeFile(outside.path() + QStringLiteral("/other.deb")));
    ASSERT_TRUE(renamePath(outside.path() + QStringLiteral("/setup.deb"), lookalike + QStringLiteral("/setup.deb")));
    ASSERT_TRUE(renamePath(outside.path() + QStringLiteral("/other.deb"), volumeLike + QStringLiteral("/other.deb")));
    ASSERT_TRUE(renamePath(m_root + QStringLiteral("/W/tmp.desktop"), autostart + QStringLiteral("/evil.desktop")));
    ASSERT_TRUE(settle(m_root));
    // Moves into the look-alikes are plain Created; the third rename pairs only its own two
    // halves, and its new name is Created.
    EXPECT_EQ(m_sink.events,
              (QList<Event>{{lookalike + QStringLiteral("/setup.deb"), EventKind::Created},
                            {volumeLike + QStringLiteral("/other.deb"), EventKind::Created},
                            {m_root + QStringLiteral("/W/tmp.desktop"), EventKind::Renamed},
                            {autostart + QStringLiteral("/evil.desktop"), EventKind::Renamed},
                            {autostart + QStringLiteral("/evil.desktop"), EventKind::Created}}));
    EXPECT_FALSE(m_classifier->renamePending());
}

TEST_F(WatcherTest, AWatchPathThatIsASymbolicLinkKeepsItsOwnSpelling)
{
    const QString home = m_root + QStringLiteral("/home");
    const QString downloads = home + QStringLiteral("/Downloads");
    const QString real = home + QStringLiteral("/.dl");
    ASSERT_TRUE(makeFolder(downloads));
    // Both orders of the list, and a watch path that becomes a link while watched.
    for (const bool homeFirst : {true, false}) {
        SCOPED_TRACE(homeFirst ? "home first" : "downloads first");
        m_watcher.reset();
        m_sink.events.clear();
        // Two orders of the same pair of watch paths, one nested inside the other.
        m_paths = homeFirst ? WatchPathList{home + u'/', downloads + u'/'} : WatchPathList{downloads + u'/', home + u'/'};
        if (homeFirst) {
            startAndWaitUntilWatched();
            // Becomes a link while watched: the folder moves, and once that is seen a link takes
            // its name.
            ASSERT_TRUE(renamePath(downloads, real));
            ASSERT_TRUE(settle(home));
            // The link is relative and points at .dl beside it.
            ASSERT_EQ(::symlink(".dl", QFile::encodeName(downloads).constData()), 0);
            ASSERT_TRUE(settle(home));
        } else {
            startAndWaitUntilWatched();
        }
        const QString saved = downloads + QStringLiteral("/after-%1.deb").arg(homeFirst);
        ASSERT_TRUE(writeFile(saved));
        ASSERT_TRUE(waitForEvent(saved, EventKind::Created));
        ASSERT_TRUE(settle(home));
        // Every record of the saved file is Created or Modified, and Created appears exactly once,
        // though two watch paths cover it.
        EXPECT_EQ(eventsFor(saved).size(), eventsFor(saved).count(Event{saved, EventKind::Created}) +
                                               eventsFor(saved).count(Event{saved, EventKind::Modified}));
        EXPECT_EQ(eventsFor(saved).count(Event{saved, EventKind::Created}), 1);
        // Nothing is reported under the link's target, only under the spelling of the watch path.
        EXPECT_TRUE(eventsFor(real + QStringLiteral("/after-%1.deb").arg(homeFirst)).isEmpty());
    }
}

TEST_F(WatcherTest, EmptyListStartsNothing)
{
    m_paths.clear();
    makeWatcher();
    m_watcher->startWatching();
    EXPECT_FALSE(m_watcher->isWatching());
    // An empty list never calls the factory and tells the view nothing.
    EXPECT_EQ(m_sourcesMade, 0);
    EXPECT_EQ(m_view.states, QList<WatchState>());
}

TEST_F(WatcherTest, StopThenStartKeepsAWaitingRenameHalf)
{
    // A first half delivered without its second (the rest of a delivery a stop dropped) waits
    // in the classifier.
    const QString renamed = m_root + QStringLiteral("/report.pdf");
    makeWatcher();
    startAndWaitUntilWatched();
    RecordingSink sink;
    // A lone Renamed record goes straight to the classifier, bypassing the watcher, into a
    // throwaway sink.
    m_classifier->classifyBatch({RawRecord{QFile::encodeName(renamed), RecordFlag::Renamed, {}}}, sink);
    ASSERT_TRUE(m_classifier->renamePending());

    m_watcher->stopWatching();
    EXPECT_FALSE(m_watcher->isWatching());
    EXPECT_EQ(m_view.states, (QList{WatchState::Watching, WatchState::Stopped}));

    startAndWaitUntilWatched();
    EXPECT_EQ(m_view.states, (QList{WatchState::Watching, WatchState::Stopped, WatchState::Watching}));
    // The restart builds a second source but keeps the same classifier, whose waiting half
    // survives the stop.
    EXPECT_EQ(m_sourcesMade, 2);
    EXPECT_TRUE(m_classifier->renamePending());
    EXPECT_EQ(m_classifier->pendingRenamePath(), renamed);
}

TEST_F(WatcherTest, WatchPathThatComesIntoBeingLaterIsWatchedThen)
{
    // Two levels are missing at the start, and the folder above them is not watched itself.
    const QString project = m_root + QStringLiteral("/later/project");
    m_paths = {project + u'/'};
    startAndWaitUntilWatched();

    // The folder's watch is set up while the test goes on: new files are made until one is seen.
    int files = 0;
    // Each call writes a new numbered file and waits up to 500 ms for it; the outer wait repeats
    // this until one is seen, since the new folder's watch may start after the first files.
    const auto seenOnceMade = [&] {
        const QString file = project + QStringLiteral("/file-%1.txt").arg(++files);
        return writeFile(file) && QTest::qWaitFor(
                                      [&] {
                                          return m_sink.events.contains(Event{file, EventKind::Created});
                                      },
                                      500);
    };
    ASSERT_TRUE(makeFolder(project));
    ASSERT_TRUE(QTest::qWaitFor(seenOnceMade, WaitMs));
    // A file beside the watch path, in a folder that only leads to it, must never be reported.
    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/later/beside.txt")));

    // Removed and made again: watched again.
    ASSERT_TRUE(QDir(project).removeRecursively());
    ASSERT_TRUE(makeFolder(project));
    ASSERT_TRUE(QTest::qWaitFor(seenOnceMade, WaitMs));
    EXPECT_TRUE(eventsFor(m_root + QStringLiteral("/later/beside.txt")).isEmpty());

    // The folder it was waited for in is renamed, then the whole way is made again.
    ASSERT_TRUE(QDir(project).removeRecursively());
    // The folder along the way is renamed, so the watcher must look again along the watch path's
    // name.
    ASSERT_TRUE(renamePath(m_root + QStringLiteral("/later"), m_root + QStringLiteral("/later_old")));
    ASSERT_TRUE(makeFolder(project));
    ASSERT_TRUE(QTest::qWaitFor(seenOnceMade, WaitMs));
}

TEST_F(WatcherTest, RenamedWatchPathIsWatchedForAgainUnderItsName)
{
    // The watch path is "tree/mid/watched"; "beside" is always watched and holds the markers;
    // "tree" is watched in the nested cases. Renamed: the watch path itself, or a folder above it.
    const struct {
        const char* name;
        QStringList list; ///< folders under the case's own folder, in list order
        const char* renamedFolder;
        bool nested;
    } cases[] = {
        {"alone", {"tree/mid/watched", "beside"}, "tree/mid/watched", false},
        {"alone, listed second", {"beside", "tree/mid/watched"}, "tree/mid/watched", false},
        {"inside another, listed second", {"tree", "tree/mid/watched", "beside"}, "tree/mid/watched", true},
        {"inside another, listed first", {"tree/mid/watched", "tree", "beside"}, "tree/mid/watched", true},
        {"the folder above it, alone", {"tree/mid/watched", "beside"}, "tree/mid", false},
        {"the folder above it, inside another listed second", {"tree", "tree/mid/watched", "beside"}, "tree/mid", true},
        {"the folder above it, inside another listed first", {"tree/mid/watched", "tree", "beside"}, "tree/mid", true},
    };
    int caseNumber = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString base = m_root + QStringLiteral("/case%1").arg(++caseNumber);
        const QString watched = base + QStringLiteral("/tree/mid/watched");
        const QString folder = base + u'/' + QString::fromLatin1(testCase.renamedFolder);
        // The watch path's new place: the renamed folder with _old appended, then the rest of the
        // watch path below it, so renaming tree/mid gives tree/mid_old/watched.
        const QString renamed = folder + QStringLiteral("_old") + watched.mid(folder.size());
        const QString beside = base + QStringLiteral("/beside");
        ASSERT_TRUE(makeFolder(watched + QStringLiteral("/inner")));
        ASSERT_TRUE(makeFolder(beside));
        m_paths.clear();
        for (const QString& name : testCase.list) {
            m_paths.append(base + u'/' + name + u'/');
        }
        m_watcher.reset();
        m_sink.events.clear();
        makeWatcher();
        startAndWaitUntilWatched();

        ASSERT_TRUE(renamePath(folder, folder + QStringLiteral("_old")));
        for (const QString& name : {QStringLiteral("zz.txt"), QStringLiteral("inner/zz.txt")}) {
            ASSERT_TRUE(writeFile(renamed + u'/' + name));
        }
        ASSERT_TRUE(settle(beside));
        for (const QString& name : {QStringLiteral("zz.txt"), QStringLiteral("inner/zz.txt")}) {
            // Nothing is reported under the old name, which no longer exists.
            EXPECT_EQ(eventsFor(watched + u'/' + name), QList<Event>()) << "a path that does not exist";
            // Where another watch path covers the new place, it is reported under its new name.
            EXPECT_EQ(eventsFor(renamed + u'/' + name).contains(Event{renamed + u'/' + name, EventKind::Created}),
                      testCase.nested);
        }

        // Made again under its old name, the watch path is watched again.
        ASSERT_TRUE(makeFolder(watched));
        ASSERT_TRUE(writeFile(watched + QStringLiteral("/n.txt")));
        EXPECT_TRUE(waitForEvent(watched + QStringLiteral("/n.txt"), EventKind::Created));
        const QString later = watched + QStringLiteral("/later.txt");
        ASSERT_TRUE(writeFile(later));
        EXPECT_TRUE(waitForEvent(later, EventKind::Created));
    }
}

TEST_F(WatcherTest, RestartAfterAPathChangeWatchesTheNewList)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    startAndWaitUntilWatched();

    m_paths = {other.path() + u'/'};
    bool established = false;
    QObject::connect(m_watcher.get(), &Watcher::watchesEstablished, [&established] { established = true; });
    // Only the list changed; restartIfWatching builds a new source from it, so a second one is
    // made.
    m_watcher->restartIfWatching();
    ASSERT_TRUE(QTest::qWaitFor([&established] { return established; }, WaitMs));
    EXPECT_EQ(m_sourcesMade, 2);

    ASSERT_TRUE(writeFile(m_root + QStringLiteral("/old-list.txt")));
    const QString file = other.path() + QStringLiteral("/new-list.txt");
    ASSERT_TRUE(writeFile(file));
    ASSERT_TRUE(settle(other.path()));
    // The old root's file gives nothing; only the new list's file is reported.
    EXPECT_EQ(m_sink.events, (QList<Event>{{file, EventKind::Created}, {file, EventKind::Modified}}));

    m_watcher->stopWatching();
    // After a stop, restartIfWatching does not start again, so no third source is made.
    m_watcher->restartIfWatching();
    EXPECT_FALSE(m_watcher->isWatching());
    EXPECT_EQ(m_sourcesMade, 2);
}

TEST_F(WatcherTest, RecordsWaitWhileAModalDialogIsOpen)
{
    const QString file = m_root + QStringLiteral("/during-dialog.txt");
    startAndWaitUntilWatched();
    {
        // While the guard lives, records are expected to wait in the watcher instead of being
        // delivered.
        const ModalTracker::Guard dialog(m_modalTracker);
        ASSERT_TRUE(writeFile(file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_watcher->hasWaitingRecords(); }, WaitMs));
        // One more turn of the event loop still delivers nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_sink.events, QList<Event>());
    }
    // Once the guard ends, the waiting record is delivered.
    ASSERT_TRUE(waitForEvent(file, EventKind::Created));
}

} // namespace
