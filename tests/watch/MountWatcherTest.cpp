/*
 * These tests run MountWatcher against a mountinfo-format file that the test rewrites. open reads
 * the first table. Each readChanges reads the file again and reports mounts that appeared (true)
 * or vanished (false) strictly below a watch path. Mounts under a symlinked watch path's target
 * are reported with the link's spelling.
 */
#include "watch/MountWatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Change = MountWatcher::Change;

/// A mountinfo line for a mount at `mountPoint`, escaped as the kernel writes it.
std::string mountLine(int id, std::string mountPoint)
{
    std::string escaped;
    for (const char c : mountPoint) {
        escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    }
    // The id is used as both the mount id and the minor device number, so every line stays
    // distinct.
    return std::to_string(id) + " 22 0:" + std::to_string(id) + " / " + escaped + " rw shared:1 - tmpfs tmpfs rw\n";
}

class MountWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Canonical path, so the mount points written into the table match the folder with any
        // symlinks resolved.
        m_real = QDir(m_folder.path()).canonicalPath().toStdString();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_real + "/watched")));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_real + "/target")));
        ASSERT_TRUE(QFile::link(QString::fromStdString(m_real + "/target"), QString::fromStdString(m_real + "/link")));
        m_table = m_real + "/mountinfo";
        writeTable(mountLine(22, "/"));
    }

    void writeTable(const std::string& text)
    {
        QFile file(QString::fromStdString(m_table));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text.data(), qint64(text.size())), qint64(text.size()));
    }

    QTemporaryDir m_folder;
    std::string m_real;
    std::string m_table;
};

TEST_F(MountWatcherTest, ReportsMountsUnderTheWatchPathsSpelledAsTheUserGaveThem)
{
    MountWatcher mounts({m_real + "/watched", m_real + "/link"});
    ASSERT_TRUE(mounts.open(m_table));
    EXPECT_GE(mounts.descriptor(), 0);
    // The table has not changed since open, so there is nothing to report.
    EXPECT_TRUE(mounts.readChanges().empty());

    // Mounts on a watch path itself or beside the watch paths are not under them.
    writeTable(mountLine(22, "/") + mountLine(30, m_real + "/watched/My Disk") + mountLine(31, m_real + "/target/usb") +
               mountLine(32, m_real + "/watched") + mountLine(33, m_real + "/watchedToo/usb") +
               mountLine(34, "/elsewhere"));
    // A mount on watched itself, under watchedToo (a prefix but not a parent), or elsewhere is not
    // reported. target/usb comes back spelled under link.
    EXPECT_EQ(mounts.readChanges(),
              (std::vector<Change>{{m_real + "/watched/My Disk", true}, {m_real + "/link/usb", true}}));

    writeTable(mountLine(22, "/") + mountLine(31, m_real + "/target/usb") + mountLine(40, m_real + "/watched/Backup"));
    // 30 went away and 40 came. 31 is unchanged, so it is not reported again.
    EXPECT_EQ(mounts.readChanges(),
              (std::vector<Change>{{m_real + "/watched/My Disk", false}, {m_real + "/watched/Backup", true}}));
    EXPECT_TRUE(mounts.readChanges().empty());
}

TEST_F(MountWatcherTest, UnderTheRootFolderEveryMountCounts)
{
    MountWatcher mounts({"/"});
    ASSERT_TRUE(mounts.open(m_table));
    writeTable(mountLine(22, "/") + mountLine(30, "/media/usb"));
    // "/" was in the first table, so only the new /media/usb is reported.
    EXPECT_EQ(mounts.readChanges(), (std::vector<Change>{{"/media/usb", true}}));
}

TEST_F(MountWatcherTest, WithoutATableNothingIsReported)
{
    MountWatcher mounts({m_real + "/watched"});
    // A missing table cannot be opened: the descriptor stays -1 and no changes are ever reported.
    EXPECT_FALSE(mounts.open(m_real + "/missing"));
    EXPECT_EQ(mounts.descriptor(), -1);
    EXPECT_TRUE(mounts.readChanges().empty());
}

} // namespace
