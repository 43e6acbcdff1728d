// The engine runs in bench/watch_harness, which is paused (SIGSTOP) while more changes than the
// kernel queue holds happen in a real temporary tree, so the queue overflows for real.

#include "tests/watch/HarnessProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace harness;

TEST(OverflowRecoveryTest, EveryChangeStillVisibleAfterAnOverflowIsReportedOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString root = folder.path();
    const QString busy = root + QStringLiteral("/busy");
    const QString quiet = root + QStringLiteral("/quiet");
    ASSERT_TRUE(QDir().mkpath(busy) && QDir().mkpath(quiet));
    QStringList deleted;
    for (int i = 0; i < 300; ++i) {
        deleted.append(quiet + QStringLiteral("/old-%1").arg(i));
        ASSERT_TRUE(makeEmptyFile(deleted.last()));
    }
    const QString kept = quiet + QStringLiteral("/kept.txt");
    const QString rewritten = quiet + QStringLiteral("/rewritten.txt");
    const QString reowned = quiet + QStringLiteral("/reowned.txt");
    const QString renamedFrom = quiet + QStringLiteral("/before-rename.txt");
    const QString renamedTo = quiet + QStringLiteral("/after-rename.txt");
    for (const QString& path : {kept, rewritten, reowned, renamedFrom}) {
        ASSERT_TRUE(writeFile(path, "abcd"));
    }

    Harness harness;
    ASSERT_TRUE(harness.start(root)) << harness.error().constData();
    ASSERT_EQ(::kill(pid_t(harness.pid()), SIGSTOP), 0);
    ASSERT_TRUE(waitUntilStopped(harness.pid()));

    // More creations than the queue holds: the first ones are read live, the rest are found by
    // the comparison. Everything after them is lost to the queue.
    QStringList created;
    const int creations = maxQueuedEvents() + 2000;
    for (int i = 0; i < creations; ++i) {
        created.append(busy + QStringLiteral("/new-%1").arg(i));
        ASSERT_TRUE(makeEmptyFile(created.last()));
    }
    const QString newFolder = root + QStringLiteral("/made-while-paused");
    ASSERT_TRUE(QDir().mkpath(newFolder));
    created.append(newFolder);
    created.append(newFolder + QStringLiteral("/inside.txt"));
    ASSERT_TRUE(makeEmptyFile(created.last()));
    for (const QString& path : deleted) {
        ASSERT_TRUE(QFile::remove(path));
    }
    ASSERT_TRUE(writeFile(rewritten, "wxyz")); // same size, only the change time moves
    ASSERT_TRUE(QFile::rename(renamedFrom, renamedTo));
    const QString ephemeral = quiet + QStringLiteral("/came-and-went.txt");
    ASSERT_TRUE(makeEmptyFile(ephemeral) && QFile::remove(ephemeral));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(QFile::encodeName(reowned).constData(), 4321, 4321), 0);
    }

    ASSERT_EQ(::kill(pid_t(harness.pid()), SIGCONT), 0);
    ASSERT_TRUE(harness.waitForError("The kernel's event queue overflowed at")) << harness.error().constData();
    // The comparison's records go out before anything that happens after the recovery.
    const QString marker = root + QStringLiteral("/marker");
    ASSERT_TRUE(makeEmptyFile(marker));
    ASSERT_TRUE(harness.waitForLine("Created | " + QFile::encodeName(marker)));

    const QHash<QString, QStringList> events = harness.eventsByPath();
    const auto expectOnly = [&events](const QString& path, const QStringList& kinds) {
        EXPECT_EQ(events.value(path), kinds) << qPrintable(path);
    };
    for (const QString& path : created) {
        expectOnly(path, {QStringLiteral("Created")});
    }
    for (const QString& path : deleted) {
        expectOnly(path, {QStringLiteral("Deleted")});
    }
    expectOnly(rewritten, {QStringLiteral("Modified")});
    // A rename whose events were lost cannot be paired.
    expectOnly(renamedFrom, {QStringLiteral("Deleted")});
    expectOnly(renamedTo, {QStringLiteral("Created")});
    expectOnly(kept, {});
    expectOnly(ephemeral, {});
    expectOnly(reowned,
               asRoot ? QStringList{QStringLiteral("Changed Owner"), QStringLiteral("Modified")} : QStringList());
    // Said once on standard error, and once as the status tool tip.
    EXPECT_EQ(harness.error().count("Pathwarden: The kernel's event queue overflowed"), 1)
        << harness.error().constData();
    EXPECT_EQ(harness.error().count("tool tip: The kernel's event queue overflowed"), 1) << harness.error().constData();
    if (!asRoot) {
        GTEST_SKIP() << "giving a file to another user needs root; the rest was checked";
    }
}

} // namespace
