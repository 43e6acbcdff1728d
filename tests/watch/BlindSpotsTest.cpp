// What no process running as the user may hide from the engine: folders that cannot be read for a
// moment or since before the start, a queue overflow over such a folder, paths longer than the
// kernel takes, moves across the edge of the watched tree and a volume detached while in use. The
// engine runs in bench/watch_harness as another user (when the tests run as root), so that folder
// modes bind it as they bind a user's program.

#include "tests/core/QtPrinters.h"
#include "tests/watch/HarnessProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace harness;

/// What a case expects: a kind reported for some paths (among others, such as the Modified of a
/// write), and paths of which nothing is.
struct Expected {
    QList<QPair<QString, QString>> reported;
    QStringList silent;
    /// Text that standard error holds exactly once.
    QByteArray saidOnce;
};

/// Runs `script` with sh as the user the harness runs as, so that what it makes is that user's.
bool runAsUser(const QString& script)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (::geteuid() == 0) {
        const QString uid = QString::number(OtherUid);
        process.start(QStringLiteral("/usr/bin/setpriv"),
                      {QStringLiteral("--reuid"), uid, QStringLiteral("--regid"), uid, QStringLiteral("--clear-groups"),
                       QStringLiteral("sh"), QStringLiteral("-ec"), script});
    } else {
        process.start(QStringLiteral("sh"), {QStringLiteral("-ec"), script});
    }
    return process.waitForFinished(WaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString quoted(const QString& path)
{
    QString text = path;
    return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

/// `names` nested folders of `nameLength` bytes each below `root`, made relative to descriptors
/// since their paths grow past what the kernel takes whole. Returns the deepest one's path.
QString makeDeepFolders(const QString& root, int count, int nameLength, char letter)
{
    QString path = root;
    int folder = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < count && folder >= 0; ++i) {
        const QByteArray name = QByteArray(nameLength - 3, letter) + QByteArray::number(100 + i);
        const int next = ::mkdirat(folder, name.constData(), 0755) == 0 || errno == EEXIST
                             ? ::openat(folder, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(folder);
        folder = next;
        path += u'/' + QString::fromLatin1(name);
    }
    if (folder < 0) {
        return QString();
    }
    ::close(folder);
    return path;
}

/// Opens the folder at `path`, of any length, a name at a time.
int openDeepFolder(const QString& path)
{
    int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
        const int next = ::openat(folder, QFile::encodeName(name).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        if (folder < 0) {
            break;
        }
    }
    return folder;
}

/// Makes an empty file at `path`, of any length.
bool makeDeepFile(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const int folder = openDeepFolder(path.left(slash));
    if (folder < 0) {
        return false;
    }
    // mknod gives IN_CREATE alone, as makeEmptyFile does.
    const int made = ::mknodat(folder, QFile::encodeName(path.mid(slash + 1)).constData(), S_IFREG | 0644, 0);
    ::close(folder);
    return made == 0;
}

/// The folder that holds the watched tree, the helpers' copies and the user's own folder.
QString baseOf(const QString& root)
{
    return root.left(root.lastIndexOf(u'/'));
}

/// A folder of the user's own outside the watched tree.
QString userFolder(const QString& root)
{
    return baseOf(root) + QStringLiteral("/out");
}

/// Waits until `path` exists.
bool waitForPath(const QString& path)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(path)) {
        if (waited.elapsed() > WaitMs) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

/// Starts rename_at_open as the user, in the background: the first time `watched` is opened,
/// `from` is renamed to `to`. `root` is the watched tree. Returns once its watch is in place.
bool renameAtOpen(const QString& root, const QString& watched, const QString& from, const QString& to)
{
    static int started = 0;
    const QString ready = userFolder(root) + QStringLiteral("/rename-ready-%1").arg(++started);
    return runAsUser(QStringLiteral("%1 %2 %3 %4 %5 & while [ ! -e %5 ]; do sleep 0.01; done")
                         .arg(quoted(baseOf(root) + QStringLiteral("/rename_at_open")), quoted(watched), quoted(from),
                              quoted(to), quoted(ready)));
}

/// A chain of `levels` nested one-letter folders below `root`, made relative to descriptors as
/// fast as the kernel allows. Returns the deepest one's path.
QString makeChain(const QString& root, int levels)
{
    int folder = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QString path = root;
    for (int i = 0; i < levels && folder >= 0; ++i) {
        const int next = ::mkdirat(folder, "a", 0755) == 0 ? ::openat(folder, "a", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(folder);
        folder = next;
        path += QStringLiteral("/a");
    }
    if (folder < 0) {
        return QString();
    }
    ::close(folder);
    return path;
}

struct BlindSpot {
    const char* name;
    /// Makes what is there before watching starts (as the user); false when it cannot here,
    /// with the reason to skip.
    std::function<bool(const QString& root, QString& skip)> prepare;
    /// Plays the trick while the harness watches; returns what must be seen.
    std::function<Expected(const QString& root, const QString& outside, Harness& harness)> act;
};

class BlindSpotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid() && m_outside.isValid());
        m_root = m_folder.path() + QStringLiteral("/watched");
        ASSERT_TRUE(QDir().mkpath(m_root));
        // The harness's user reaches the tree, and owns it, as a user owns their home.
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder.path()).constData(), 0755), 0);
        const QString out = userFolder(m_root);
        ASSERT_TRUE(QDir().mkpath(out));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(m_root).constData(), OtherUid, OtherUid), 0);
            ASSERT_EQ(::chown(QFile::encodeName(out).constData(), OtherUid, OtherUid), 0);
        }
        // Where the user can run it.
        const QString helper = baseOf(m_root) + QStringLiteral("/rename_at_open");
        if (!QFile::exists(helper)) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(RENAME_AT_OPEN), helper));
            ASSERT_EQ(::chmod(QFile::encodeName(helper).constData(), 0755), 0);
        }
    }

    void TearDown() override
    {
        // Folders left unreadable, and paths too long for QDir, are removed by rm.
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_folder.path()});
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_folder.path() + QStringLiteral("/watched"),
                                                 m_folder.path() + QStringLiteral("/out")});
    }

    /// Prepares the case, plays it against a harness of its own and checks what was reported.
    void check(const BlindSpot& blindSpot);

    QTemporaryDir m_folder{QStringLiteral("/tmp/pathwarden-blind-spots-XXXXXX")};
    QTemporaryDir m_outside;
    QString m_root;
};


const QString Created = QStringLiteral("Created");

void BlindSpotsTest::check(const BlindSpot& blindSpot)
{
    SCOPED_TRACE(blindSpot.name);
    TearDown();
    SetUp();
    QString skip;
    if (!blindSpot.prepare(m_root, skip)) {
        if (!skip.isEmpty()) {
            std::cout << "[ SKIPPED  ] " << blindSpot.name << ": " << qPrintable(skip) << '\n';
            return;
        }
        ADD_FAILURE() << "could not prepare the case";
        return;
    }
    Harness harness;
    QString whyNot;
    if (!harness.startAsOtherUser(m_root, whyNot)) {
        if (!whyNot.isEmpty()) {
            GTEST_SKIP() << qPrintable(whyNot);
        }
        FAIL() << harness.error().constData();
    }
    const Expected expected = blindSpot.act(m_root, m_outside.path(), harness);
    ASSERT_TRUE(harness.settle(m_root)) << harness.error().constData();
    const QHash<QString, QStringList> events = harness.eventsByPath();
    for (const auto& [path, kind] : expected.reported) {
        EXPECT_TRUE(events.value(path).contains(kind))
            << qPrintable(kind) << " not among " << qPrintable(events.value(path).join(u',')) << " for "
            << qPrintable(path.right(200));
    }
    for (const QString& path : expected.silent) {
        // What was reported beside it, to tell why.
        const QByteArray folder = " | " + QFile::encodeName(path.left(path.lastIndexOf(u'/')));
        QByteArray near;
        for (const QByteArray& line : harness.output().split('\n')) {
            if (line.contains(folder)) {
                near += line + '\n';
            }
        }
        EXPECT_EQ(events.value(path), QStringList()) << qPrintable(path) << "\n" << near.constData();
    }
    if (!expected.saidOnce.isEmpty()) {
        EXPECT_EQ(harness.error().count(expected.saidOnce), 1) << harness.error().constData();
    }
}

TEST_F(BlindSpotsTest, NothingSlipsPastTheEngine)
{
    const BlindSpot cases[] = {
        {"unreadable when made, then opened",
         [](const QString&, QString&) { return true; },
         [](const QString& root, const QString&, Harness& harness) {
             Expected expected;
             // The trick as a script plays it: the folder is readable a moment later.
             QString script;
             for (int i = 0; i < 20; ++i) {
                 const QString folder = root + QStringLiteral("/raced-%1").arg(i);
                 script += QStringLiteral("mkdir -m 0 %1; chmod 700 %1; : > %1/x.desktop\n").arg(quoted(folder));
                 expected.reported.append({folder + QStringLiteral("/x.desktop"), Created});
             }
             EXPECT_TRUE(runAsUser(script));
             // And with time between: the engine has seen it unreadable for sure.
             const QString slow = root + QStringLiteral("/slow");
             EXPECT_TRUE(runAsUser(QStringLiteral("mkdir -m 0 %1").arg(quoted(slow))));
             EXPECT_TRUE(harness.settle(root));
             EXPECT_TRUE(runAsUser(QStringLiteral("chmod 700 %1; : > %1/x.desktop").arg(quoted(slow))));
             expected.reported.append({slow + QStringLiteral("/x.desktop"), Created});
             return expected;
         }},
        {"unreadable before the start, then opened",
         [](const QString& root, QString&) {
             return runAsUser(QStringLiteral("mkdir %1; : > %1/old.txt; chmod 0 %1").arg(quoted(root + "/locked")));
         },
         [](const QString& root, const QString&, Harness& harness) {
             const QString locked = root + QStringLiteral("/locked");
             // Said once it has stayed unreadable for a moment.
             EXPECT_TRUE(harness.waitForError("Pathwarden: 1 folder under the watch paths cannot be read"));
             // Written while it could not be read; then it is opened and written again.
             EXPECT_TRUE(runAsUser(QStringLiteral("chmod 300 %1; : > %1/during.txt; chmod 700 %1; : > %1/after.txt")
                                       .arg(quoted(locked))));
             return Expected{{{locked + QStringLiteral("/during.txt"), Created},
                              {locked + QStringLiteral("/after.txt"), Created}},
                             {locked + QStringLiteral("/old.txt")},
                             "Pathwarden: 1 folder under the watch paths cannot be read"};
         }},
        {"unreadable through an overflow",
         [](const QString& root, QString&) {
             return runAsUser(QStringLiteral("mkdir -p %1/sub %2; : > %1/sub/a.txt; : > %1/b.txt")
                                  .arg(quoted(root + "/locked"), quoted(root + "/busy")));
         },
         [](const QString& root, const QString&, Harness& harness) {
             const QString locked = root + QStringLiteral("/locked");
             EXPECT_TRUE(runAsUser(QStringLiteral("chmod 0 %1").arg(quoted(locked))));
             EXPECT_TRUE(harness.settle(root));
             EXPECT_EQ(::kill(pid_t(harness.pid()), SIGSTOP), 0);
             EXPECT_TRUE(waitUntilStopped(harness.pid()));
             for (int i = 0; i < maxQueuedEvents() + 100; ++i) {
                 makeEmptyFile(root + QStringLiteral("/busy/%1").arg(i));
             }
             // Lost to the full queue, in a folder the comparison cannot read.
             const QString lost = locked + QStringLiteral("/lost.txt");
             EXPECT_TRUE(makeEmptyFile(lost));
             EXPECT_EQ(::kill(pid_t(harness.pid()), SIGCONT), 0);
             EXPECT_TRUE(harness.waitForError("The kernel's event queue overflowed at"));
             EXPECT_TRUE(harness.settle(root));
             EXPECT_TRUE(runAsUser(QStringLiteral("chmod 755 %1; : > %1/sub/c.txt").arg(quoted(locked))));
             return Expected{{{lost, Created}, {locked + QStringLiteral("/sub/c.txt"), Created}},
                             {locked + QStringLiteral("/b.txt"), locked + QStringLiteral("/sub"),
                              locked + QStringLiteral("/sub/a.txt")},
                             {}};
         }},
        {"a 6,000-byte path",
         [](const QString& root, QString&) { return !makeDeepFolders(root, 30, 200, 'd').isEmpty(); },
         [](const QString& root, const QString&, Harness&) {
             Expected expected;
             for (const int depth : {10, 20, 21, 30}) {
                 const QString folder = makeDeepFolders(root, depth, 200, 'd');
                 const QString file = folder + QStringLiteral("/at-depth-%1.desktop").arg(depth);
                 EXPECT_TRUE(makeDeepFile(file)) << depth;
                 expected.reported.append({file, Created});
             }
             // A folder made that deep after the start, and a file in it.
             const QString deeper = makeDeepFolders(root, 31, 200, 'd');
             EXPECT_GT(deeper.size(), 6000);
             EXPECT_TRUE(makeDeepFile(deeper + QStringLiteral("/inside.sh")));
             expected.reported.append({deeper + QStringLiteral("/inside.sh"), Created});
             return expected;
         }},
        {"moved in from outside and out to outside",
         [](const QString& root, QString&) {
             return QDir().mkpath(root + QStringLiteral("/autostart")) && writeFile(root + QStringLiteral("/leaving.txt"));
         },
         [](const QString& root, const QString& outside, Harness&) {
             const QString arriving = root + QStringLiteral("/autostart/x.desktop");
             EXPECT_TRUE(writeFile(outside + QStringLiteral("/x.desktop")));
             EXPECT_TRUE(QFile::rename(outside + QStringLiteral("/x.desktop"), arriving));
             EXPECT_TRUE(QFile::rename(root + QStringLiteral("/leaving.txt"), outside + QStringLiteral("/leaving.txt")));
             return Expected{{{arriving, Created}, {root + QStringLiteral("/leaving.txt"), QStringLiteral("Deleted")}},
                             {},
                             {}};
         }},
        {"a 6,000-level chain made at once",
         [](const QString&, QString&) { return true; },
         [](const QString& root, const QString&, Harness& harness) {
             const QString deepest = makeChain(root, 6000);
             EXPECT_FALSE(deepest.isEmpty());
             const QString file = deepest + QStringLiteral("/deepest.desktop");
             EXPECT_TRUE(makeDeepFile(file));
             // The chain is read after the markers of other folders: the file made last is the marker.
             EXPECT_TRUE(harness.waitForLine("Created | " + QFile::encodeName(file)));
             return Expected{{{root + QStringLiteral("/a"), Created},
                              {root + QStringLiteral("/a").repeated(3000), Created},
                              {file, Created}},
                             {},
                             {}};
         }},
        {"a volume detached while in use",
         [](const QString& root, QString& skip) {
             const QByteArray volume = QFile::encodeName(root + QStringLiteral("/volume"));
             if (!QDir().mkpath(QString::fromUtf8(volume)) ||
                 ::mount("tmpfs", volume.constData(), "tmpfs", 0, "size=1m") != 0) {
                 skip = QStringLiteral("mounting a tmpfs is not permitted here: ") + QString::fromUtf8(std::strerror(errno));
                 return false;
             }
             ::umount2(volume.constData(), MNT_DETACH); // mounted again once watching runs
             return true;
         },
         [](const QString& root, const QString&, Harness& harness) {
             const QString volume = root + QStringLiteral("/volume");
             const QByteArray target = QFile::encodeName(volume);
             EXPECT_EQ(::mount("tmpfs", target.constData(), "tmpfs", 0, "size=1m,mode=0777"), 0);
             EXPECT_TRUE(harness.waitForLine("Volume Mounted | " + target));
             EXPECT_TRUE(makeEmptyFile(volume + QStringLiteral("/on-volume.txt")));
             // Kept in use, then detached lazily: the volume lives on behind this descriptor.
             const int inUse = ::open(target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             EXPECT_GE(inUse, 0);
             EXPECT_EQ(::umount2(target.constData(), MNT_DETACH), 0);
             EXPECT_TRUE(harness.waitForLine("Volume Unmounted | " + target));
             EXPECT_EQ(::mknodat(inUse, "ghost.txt", S_IFREG | 0644, 0), 0);
             ::close(inUse);
             // The folder it covered is watched again.
             const QString after = volume + QStringLiteral("/after.txt");
             EXPECT_TRUE(makeEmptyFile(after));
             return Expected{{{volume + QStringLiteral("/on-volume.txt"), Created}, {after, Created}},
                             {volume + QStringLiteral("/ghost.txt")},
                             {}};
         }},
    };
    for (const BlindSpot& blindSpot : cases) {
        check(blindSpot);
    }
}

/// What the user makes with sh, as the user.
QString folders(const QString& parent, const QString& prefix, int count, const QString& file)
{
    return QStringLiteral("cd %1; for i in $(seq 0 %2); do mkdir %3$i; : > %3$i/%4; done\n")
        .arg(quoted(parent))
        .arg(count - 1)
        .arg(prefix, file);
}

TEST_F(BlindSpotsTest, FoldersRenamedWhileTheyAreReadStayWatched)
{
    // Each folder is renamed by the user the moment the engine opens a folder (rename_at_open),
    // so the rename lands while the engine reads, with folders still waiting to be read.
    const BlindSpot races[] = {
        {"a tree moved in and renamed as it is opened",
         [](const QString& root, QString&) {
             const QString tree = userFolder(root) + QStringLiteral("/tree");
             QString script = QStringLiteral("mkdir %1\n").arg(quoted(tree));
             for (int i = 0; i < 5; ++i) {
                 const QString sub = tree + QStringLiteral("/sub%1").arg(i);
                 script += QStringLiteral("mkdir %1; cd %1; touch $(seq 300)\n").arg(quoted(sub));
             }
             return runAsUser(script);
         },
         [](const QString& root, const QString&, Harness&) {
             const QString tree = userFolder(root) + QStringLiteral("/tree");
             const QString renamed = root + QStringLiteral("/renamed");
             EXPECT_TRUE(renameAtOpen(root, tree, root + QStringLiteral("/tree"), renamed));
             EXPECT_TRUE(runAsUser(QStringLiteral("mv %1 %2").arg(quoted(tree), quoted(root + "/tree"))));
             EXPECT_TRUE(waitForPath(renamed));
             Expected expected;
             for (const QString& after : {QStringLiteral("/after.desktop"), QStringLiteral("/sub0/after.desktop"),
                                          QStringLiteral("/sub4/after.desktop")}) {
                 EXPECT_TRUE(runAsUser(QStringLiteral(": > %1").arg(quoted(renamed + after))));
                 expected.reported.append({renamed + after, Created});
             }
             return expected;
         }},
        {"a folder renamed as the first scan opens it",
         [](const QString& root, QString&) {
             const QString deep = root + QStringLiteral("/first/deep");
             return runAsUser(QStringLiteral("mkdir -p %1\n").arg(quoted(deep)) +
                              folders(deep, QStringLiteral("c"), 200, QStringLiteral("old.txt"))) &&
                    renameAtOpen(root, deep, deep, root + QStringLiteral("/first/moved"));
         },
         [](const QString& root, const QString&, Harness&) {
             const QString moved = root + QStringLiteral("/first/moved");
             EXPECT_TRUE(waitForPath(moved));
             Expected expected;
             for (const QString& after :
                  {QStringLiteral("/c0/after.txt"), QStringLiteral("/c100/after.txt"), QStringLiteral("/c199/after.txt")}) {
                 EXPECT_TRUE(runAsUser(QStringLiteral(": > %1").arg(quoted(moved + after))));
                 expected.reported.append({moved + after, Created});
             }
             expected.silent = {moved + QStringLiteral("/c5/old.txt"), moved + QStringLiteral("/c5")};
             return expected;
         }},
        {"a folder waiting to be read renamed in the tree",
         [](const QString& root, QString&) {
             const QString q = root + QStringLiteral("/q");
             return runAsUser(QStringLiteral("mkdir -p %1/x/inner; : > %1/x/old.txt; : > %1/x/inner/old2.txt\n")
                                  .arg(quoted(q)) +
                              folders(q, QStringLiteral("s"), 300, QStringLiteral("f.txt"))) &&
                    renameAtOpen(root, q, q + QStringLiteral("/x"), q + QStringLiteral("/y"));
         },
         [](const QString& root, const QString&, Harness&) {
             const QString y = root + QStringLiteral("/q/y");
             EXPECT_TRUE(waitForPath(y));
             EXPECT_TRUE(runAsUser(QStringLiteral(": > %1/new.txt; : > %1/inner/new2.txt").arg(quoted(y))));
             // What it held before is not new: only what is written into it afterwards is.
             return Expected{{{y + QStringLiteral("/new.txt"), Created}, {y + QStringLiteral("/inner/new2.txt"), Created}},
                             {y + QStringLiteral("/old.txt"), y + QStringLiteral("/inner"),
                              y + QStringLiteral("/inner/old2.txt")},
                             {}};
         }},
        {"a folder renamed during the comparison after an overflow",
         [](const QString& root, QString&) {
             const QString c = root + QStringLiteral("/c");
             return runAsUser(QStringLiteral("mkdir -p %1/x/inner %2; : > %1/x/old.txt; : > %1/x/inner/old2.txt\n")
                                  .arg(quoted(c), quoted(root + "/busy")) +
                              folders(c, QStringLiteral("s"), 300, QStringLiteral("f.txt")));
         },
         [](const QString& root, const QString&, Harness& harness) {
             const QString c = root + QStringLiteral("/c");
             EXPECT_TRUE(harness.settle(root));
             EXPECT_EQ(::kill(pid_t(harness.pid()), SIGSTOP), 0);
             EXPECT_TRUE(waitUntilStopped(harness.pid()));
             for (int i = 0; i < maxQueuedEvents() + 100; ++i) {
                 makeEmptyFile(root + QStringLiteral("/busy/%1").arg(i));
             }
             // Renamed when the comparison opens its parent.
             EXPECT_TRUE(renameAtOpen(root, c, c + QStringLiteral("/x"), c + QStringLiteral("/y")));
             EXPECT_EQ(::kill(pid_t(harness.pid()), SIGCONT), 0);
             EXPECT_TRUE(harness.waitForError("The kernel's event queue overflowed at"));
             EXPECT_TRUE(waitForPath(c + QStringLiteral("/y")));
             EXPECT_TRUE(harness.settle(root));
             const QString y = c + QStringLiteral("/y");
             EXPECT_TRUE(runAsUser(QStringLiteral(": > %1/after.txt; : > %1/inner/after2.txt").arg(quoted(y))));
             return Expected{{{y + QStringLiteral("/after.txt"), Created}, {y + QStringLiteral("/inner/after2.txt"), Created}},
                             {c + QStringLiteral("/x/old.txt"), c + QStringLiteral("/x/inner/old2.txt"),
                              y + QStringLiteral("/old.txt"), y + QStringLiteral("/inner/old2.txt")},
                             {}};
         }},
    };
    for (const BlindSpot& race : races) {
        check(race);
    }
}

} // namespace
