/*
 * Tests two parts of Trash handling. TrashFolders decides from a path alone whether it lies in the
 * files or info folder of one of the user's own Trash folders: the home Trash, or .Trash-UID and
 * .Trash/UID directly at a mount point. The .trashinfo readers recover an item's original path
 * from its info file. The helper below builds a TrashFolders with a fixed home Trash, uid 1000 and
 * a mount-point predicate, so the path cases need no real filesystem; only the last test writes
 * real files, in a temporary folder.
 */
#include "watch/TrashFolders.h"
#include "watch/TrashInfo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Path = std::optional<std::string>;

/// The Trash folders of uid 1000 whose data folder is /home/ann/.local/share, on a machine whose
/// mount points are "/", "/media/ann/Disk" and "/srv/shared".
TrashFolders annsTrash()
{
    // The lambda answers whether a path is a mount point; only the three listed paths are, so
    // every volume Trash case depends on which of them it sits directly under.
    return TrashFolders("/home/ann/.local/share/Trash", 1000, [](const std::string& path) {
        return path == "/" || path == "/media/ann/Disk" || path == "/srv/shared";
    });
}

TEST(TrashFoldersTest, OnlyTheFilesFolderOfARealTrashHasATopFolder)
{
    // A home Trash's top folder is its data folder and a volume Trash's top is its mount point.
    // The 1001 and 10000 cases show the uid must match exactly, not as a prefix; the work-folder
    // cases show a volume Trash must sit directly at a mount point; the Trash folder itself, its
    // info folder and empty or relative input have no top folder.
    const std::pair<const char*, Path> cases[] = {
        {"/home/ann/.local/share/Trash/files", "/home/ann/.local/share"},
        {"/media/ann/Disk/.Trash-1000/files", "/media/ann/Disk"},
        {"/media/ann/Disk/.Trash/1000/files", "/media/ann/Disk"},
        {"/.Trash-1000/files", "/"},
        {"/.Trash/1000/files", "/"},
        // Look-alikes: not the home Trash, not at the top of a volume, another user's.
        {"/home/ann/Downloads/Trash/files", std::nullopt},
        {"/home/ann/.local/share/x/Trash/files", std::nullopt},
        {"/srv/shared/work/.Trash-1000/files", std::nullopt},
        {"/srv/shared/work/.Trash/1000/files", std::nullopt},
        {"/media/ann/Disk/.Trash-1001/files", std::nullopt},
        {"/media/ann/Disk/.Trash-10000/files", std::nullopt},
        {"/media/ann/Disk/.Trash/1001/files", std::nullopt},
        {"/home/ann/.local/share/Trash/info", std::nullopt},
        {"/home/ann/.local/share/Trash", std::nullopt},
        {"/media/ann/Disk/.Trash-/files", std::nullopt},
        {"/media/ann/Disk/.Trash/files", std::nullopt},
        {"/media/ann/Disk/Other/1000/files", std::nullopt},
        {"files", std::nullopt},
        {"", std::nullopt},
    };
    const TrashFolders trash = annsTrash();
    for (const auto& [folder, top] : cases) {
        // The folder is streamed into the failure message, so a failing case names itself.
        EXPECT_EQ(trash.topFolderOf(folder), top) << folder;
    }
}

TEST(TrashFoldersTest, APathLiesInTheFilesOrInfoFolderOfARealTrashOrInNone)
{
    using Part = TrashFolders::Part;
    // Files or Info holds for anything inside those two folders at any depth, even a name with a
    // line feed or a suffix after .trashinfo. None holds for the files folder itself, for other
    // entries of the Trash such as expunged or directorysizes, for another user's home, and for
    // every look-alike that is not at a mount point or has the wrong uid.
    const std::pair<const char*, Part> cases[] = {
        {"/home/ann/.local/share/Trash/files/a.pdf", Part::Files},
        {"/home/ann/.local/share/Trash/files/folder/inner.txt", Part::Files},
        {"/home/ann/.local/share/Trash/info/a.pdf.trashinfo", Part::Info},
        {"/media/ann/Disk/.Trash-1000/files/a.pdf", Part::Files},
        {"/media/ann/Disk/.Trash/1000/info/a.pdf.trashinfo", Part::Info},
        {"/home/ann/.local/share/Trash/expunged/a.pdf", Part::None},
        {"/home/ann/W/Trash/files/setup.deb", Part::None},
        {"/srv/shared/W/.Trash-1000/files/setup.deb", Part::None},
        {"/srv/shared/.Trash-1001/files/setup.deb", Part::None},
        {"/home/ann/.local/share/Trash/files", Part::None},
        {"/home/ann/Documents/files/a.pdf", Part::None},
        {"/home/ann/.local/share/Trash/files/name\nwith line feed", Part::Files},
        {"/home/ann/.local/share/Trash/info/a.pdf.trashinfo.Q1W2E3", Part::Info},
        {"/home/ann/.local/share/Trash/directorysizes", Part::None},
        {"/home/bob/.local/share/Trash/files/a.pdf", Part::None},
        {"/home/ann/Documents/Trash/files/a.pdf", Part::None},
        {"/.Trash-1000/files/b.png", Part::Files},
        {"/media/ann/Disk/.Trash-1000/info/b.png.trashinfo", Part::Info},
        {"/media/ann/Disk/.Trash-1001/files/b.png", Part::None},
        {"/media/ann/Disk/.Trash-10000/files/b.png", Part::None},
        {"/media/ann/Disk/.Trash-1000/b.png", Part::None},
        {"/media/ann/Disk/.Trash/1000/files/c.png", Part::Files},
        {"/media/ann/Disk/.Trash/10001/files/c.png", Part::None},
        {"/media/ann/Disk/.Trash/files/c.png", Part::None},
    };
    const TrashFolders trash = annsTrash();
    for (const auto& [path, part] : cases) {
        EXPECT_EQ(trash.partOf(path), part) << path;
    }
    // isTrashedItem holds only for a direct child of a files folder: an entry inside a trashed
    // folder is not itself a trashed item, and a look-alike Trash has none.
    EXPECT_TRUE(trash.isTrashedItem("/media/ann/Disk/.Trash-1000/files/a.pdf"));
    EXPECT_FALSE(trash.isTrashedItem("/media/ann/Disk/.Trash-1000/files/folder/inner.txt"));
    EXPECT_FALSE(trash.isTrashedItem("/home/ann/W/Trash/files/setup.deb"));
}

TEST(TrashInfoTest, OriginalPathIsThePathKeyDecodedAndTakenFromTheTop)
{
    // Path is percent-decoded once, in upper or lower case hex, so %25 followed by 41 leaves a
    // literal %41. CRLF line ends and key order do not matter, a relative Path is joined to the
    // top folder, and the first Path wins. Every other case gives nullopt: Path outside a leading
    // [Trash Info] group, an empty value, a broken or cut-short escape, an escape that decodes to
    // a NUL byte, no Path key at all, empty contents, and a raw NUL byte.
    const std::pair<std::string_view, Path> cases[] = {
        {"[Trash Info]\nPath=/home/ann/Documents/a.pdf\nDeletionDate=2025-09-01T14:03:08\n",
         "/home/ann/Documents/a.pdf"},
        {"[Trash Info]\r\nDeletionDate=2025-09-01T14:03:08\r\nPath=/home/ann/r%C3%A9sum%C3%A9.pdf\r\n",
         "/home/ann/r\xc3\xa9sum\xc3\xa9.pdf"},
        {"[Trash Info]\nPath=/home/ann/line%0Afeed%2541.pdf", "/home/ann/line\nfeed%41.pdf"},
        {"[Trash Info]\nPath=/home/ann/caf%c3%a9%20bar\n", "/home/ann/caf\xc3\xa9 bar"},
        {"[Trash Info]\nPath=photos/b.png\n", "/media/top/photos/b.png"},
        {"[Trash Info]\nPath=/a\nPath=/b\n", "/a"},
        {"[Trash Info]\n[Other]\nPath=/a\n", std::nullopt},
        {"[Other]\n[Trash Info]\nPath=/a\n", std::nullopt},
        {"Path=/a\n", std::nullopt},
        {"[Trash Info]\nPath=\n", std::nullopt},
        {"[Trash Info]\nPath=/a%2\n", std::nullopt},
        {"[Trash Info]\nPath=/a%\n", std::nullopt},
        {"[Trash Info]\nPath=/a%%41\n", std::nullopt},
        {"[Trash Info]\nPath=/a%zz\n", std::nullopt},
        {"[Trash Info]\nPath=/a%00b\n", std::nullopt},
        {"[Trash Info]\nDeletionDate=2025-09-01T14:03:08\n", std::nullopt},
        {"", std::nullopt},
        {std::string_view("[Trash Info]\nPath=/a\0b\n", 23), std::nullopt},
    };
    for (const auto& [contents, original] : cases) {
        // /media/top is the top folder that relative Path values are joined to.
        EXPECT_EQ(trashInfoOriginalPath(contents, "/media/top"), original) << contents;
    }
}

TEST(TrashInfoTest, ReadsOnlyASmallRegularInfoFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A volume-style Trash inside the temporary folder, with both files and info subfolders, so
    // trashedItemOriginalPath finds a real info folder beside files.
    const QString trash = folder.path() + QStringLiteral("/.Trash-1000");
    ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/files")));
    ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/info")));
    const auto write = [&trash](const char* name, const QByteArray& contents) {
        QFile file(trash + QStringLiteral("/info/") + QString::fromUtf8(name) + QStringLiteral(".trashinfo"));
        // The write succeeds only when every byte was written.
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    };
    ASSERT_TRUE(write("a.pdf", "[Trash Info]\nPath=a.pdf\n"));
    // A valid header with a readable Path, followed by 100 KiB of filler; the test expects it to
    // be refused for its size alone.
    ASSERT_TRUE(write("huge", "[Trash Info]\nPath=huge\n" + QByteArray(100 * 1024, '#')));
    const QByteArray info = QFile::encodeName(trash + QStringLiteral("/info/"));
    // A FIFO named like an info file; reading one that has no writer could block, and the test
    // expects it refused.
    ASSERT_EQ(::mkfifo((info + "fifo.trashinfo").constData(), 0600), 0);
    // A symlink whose target is the good info file; it is still expected to be refused.
    ASSERT_EQ(::symlink((info + "a.pdf.trashinfo").constData(), (info + "link.trashinfo").constData()), 0);

    const std::string files = QFile::encodeName(trash + QStringLiteral("/files")).toStdString();
    const std::string top = QFile::encodeName(folder.path()).toStdString();
    // The relative Path a.pdf is joined to the top folder.
    EXPECT_EQ(trashedItemOriginalPath(files, top, "a.pdf"), top + "/a.pdf");
    // missing has no info file at all; the other three exist but must not be read.
    for (const char* refused : {"missing", "huge", "fifo", "link"}) {
        EXPECT_EQ(trashedItemOriginalPath(files, top, refused), std::nullopt) << refused;
    }
}

} // namespace
