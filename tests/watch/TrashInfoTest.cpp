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

TEST(TrashInfoTest, OnlyTheFilesFolderOfATrashHasATopFolder)
{
    const std::pair<const char*, Path> cases[] = {
        {"/home/ann/.local/share/Trash/files", "/home/ann/.local/share"},
        {"/media/ann/Disk/.Trash-1000/files", "/media/ann/Disk"},
        {"/media/ann/Disk/.Trash/1000/files", "/media/ann/Disk"},
        {"/.Trash-0/files", "/"},
        {"/.Trash/0/files", "/"},
        {"/home/ann/.local/share/Trash/info", std::nullopt},
        {"/home/ann/.local/share/Trash", std::nullopt},
        {"/media/ann/Disk/.Trash-/files", std::nullopt},
        {"/media/ann/Disk/.Trash-10x/files", std::nullopt},
        {"/media/ann/Disk/.Trash/files", std::nullopt},
        {"/media/ann/Disk/Other/1000/files", std::nullopt},
        {"files", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [folder, top] : cases) {
        EXPECT_EQ(trashTopFolder(folder), top) << folder;
    }
}

TEST(TrashInfoTest, OriginalPathIsThePathKeyDecodedAndTakenFromTheTop)
{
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
        EXPECT_EQ(trashInfoOriginalPath(contents, "/media/top"), original) << contents;
    }
}

TEST(TrashInfoTest, ReadsOnlyASmallRegularInfoFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString trash = folder.path() + QStringLiteral("/.Trash-1000");
    ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/files")));
    ASSERT_TRUE(QDir().mkpath(trash + QStringLiteral("/info")));
    const auto write = [&trash](const char* name, const QByteArray& contents) {
        QFile file(trash + QStringLiteral("/info/") + QString::fromUtf8(name) + QStringLiteral(".trashinfo"));
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    };
    ASSERT_TRUE(write("a.pdf", "[Trash Info]\nPath=a.pdf\n"));
    ASSERT_TRUE(write("huge", "[Trash Info]\nPath=huge\n" + QByteArray(100 * 1024, '#')));
    const QByteArray info = QFile::encodeName(trash + QStringLiteral("/info/"));
    ASSERT_EQ(::mkfifo((info + "fifo.trashinfo").constData(), 0600), 0);
    ASSERT_EQ(::symlink((info + "a.pdf.trashinfo").constData(), (info + "link.trashinfo").constData()), 0);

    const std::string files = QFile::encodeName(trash + QStringLiteral("/files")).toStdString();
    const std::string top = QFile::encodeName(folder.path()).toStdString();
    EXPECT_EQ(trashedItemOriginalPath(files, "a.pdf"), top + "/a.pdf");
    for (const char* refused : {"missing", "huge", "fifo", "link"}) {
        EXPECT_EQ(trashedItemOriginalPath(files, refused), std::nullopt) << refused;
    }
    EXPECT_EQ(trashedItemOriginalPath(top, "a.pdf"), std::nullopt) << "not a Trash";
}

} // namespace
