/*
 * Tests for MountTable, which parses mountinfo-format text into mount points and reports which
 * were mounted or unmounted between two tables.
 */
#include "watch/MountTable.h"

#include <gtest/gtest.h>

namespace {

// The fifth field of each line is the mount point. A space in it is written as the escape \040.
constexpr std::string_view Before = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                    "30 22 0:25 / /media/ann/My\\040Disk rw,nosuid shared:9 - vfat /dev/sdb1 rw\n"
                                    "31 22 0:26 / /tmp rw shared:10 - tmpfs tmpfs rw\n";

TEST(MountTableTest, ReadsMountPointsAndUndoesEscapes)
{
    // Against an empty table, every mount point read is new.
    const MountTable table = MountTable::parse(std::string(Before) + "garbage\n\n40 22\n");
    EXPECT_EQ(MountTable().changesTo(table).mounted, (std::vector<std::string>{"/", "/media/ann/My Disk", "/tmp"}));
    // Three-digit octal escapes are undone: \011 is a tab and \134 a backslash. \12 has only two
    // digits and is kept as written.
    EXPECT_EQ(MountTable::unescapeField("a\\011b\\134c\\12"), "a\tb\\c\\12");
}

TEST(MountTableTest, TellsWhatWasMountedAndUnmountedCountingStackedMounts)
{
    const MountTable before = MountTable::parse(Before);
    const MountTable after = MountTable::parse("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                               "31 22 0:26 / /tmp rw - tmpfs tmpfs rw\n"
                                               "41 31 0:27 / /tmp rw - tmpfs tmpfs rw\n"
                                               "42 22 0:28 / /media/ann/Backup rw - ext4 /dev/sdc1 rw\n");
    const MountChanges changes = before.changesTo(after);
    EXPECT_EQ(changes.mounted, (std::vector<std::string>{"/tmp", "/media/ann/Backup"}));
    EXPECT_EQ(changes.unmounted, (std::vector<std::string>{"/media/ann/My Disk"}));
    EXPECT_TRUE(after.changesTo(after).mounted.empty());
}

} // namespace
