/*
 * Tests the file helpers the rules and paths files rely on. One reads only regular files, without
 * blocking on a FIFO. Another replaces a file atomically, keeping its permissions and writing
 * through links to regular files. On a full disk the old bytes stay, and stray temporary files of
 * interrupted saves are removed. Local helpers make files, FIFOs and permission checks through
 * POSIX calls. PipeRescue guards each read that could block on a pipe, so a regression fails
 * instead of hanging. The full-disk cases run on a small filled disk and are skipped when it
 * cannot be mounted.
 */
#include "core/SafeFile.h"

#include "core/ListFiles.h"
#include "core/RulesFile.h"
#include "core/WatchPaths.h"
#include "tests/FileBytes.h"
#include "tests/core/QtPrinters.h"
#include "tests/doubles/PipeRescue.h"
#include "tests/doubles/SmallTmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

bool writeBytes(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // True only when the open succeeds and every byte is written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

bool makePipe(const QString& path)
{
    // Makes an owner-only FIFO; false if the name is taken or creation fails.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

mode_t permissions(const QString& path)
{
    struct stat status {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits. A failed stat gives 0, and stat follows links.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QStringList filesIn(const QString& folder)
{
    // System takes in FIFOs and broken links, and sorting by name lets the result be compared with
    // a sorted list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class SafeFileTest : public testing::Test {
protected:
    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(SafeFileTest, ReadsRegularFilesOnlyAndNeverWaitsOnAPipe)
{
    // The explicit length 5 keeps the NUL and the "c" after it; readRegularFile returns raw bytes.
    const QByteArray withNul("a\nb\0c", 5);
    ASSERT_TRUE(writeBytes(path("file"), withNul));
    ASSERT_TRUE(writeBytes(path("empty"), {}));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(makePipe(path("pipe")));
    ASSERT_TRUE(QFile::link(path("file"), path("link to file")));
    ASSERT_TRUE(QFile::link(path("pipe"), path("link to pipe")));
    const struct {
        QString path;
        std::optional<QByteArray> expected;
    } cases[] = {
        {path("file"), withNul},
        {path("empty"), QByteArray()},
        {path("link to file"), withNul},
        {path("missing"), std::nullopt},
        {path("folder"), std::nullopt},
        {path("pipe"), std::nullopt},
        {path("link to pipe"), std::nullopt},
        {QStringLiteral("/dev/null"), std::nullopt}, // a device reads as unreadable too
    };
    for (const auto& [file, expected] : cases) {
        // A fresh rescue for each case; only "pipe" is named because "link to pipe" opens the same
        // FIFO.
        PipeRescue rescue({path("pipe")});
        const std::optional<QByteArray> contents = readRegularFile(file);
        // True means the read returned before the time limit, with no rescue needed.
        EXPECT_TRUE(rescue.finish()) << file.toStdString();
        EXPECT_EQ(contents, expected) << file.toStdString();
        // isRegularFile agrees with readability in every case, following a link to its target.
        EXPECT_EQ(isRegularFile(file), expected.has_value()) << file.toStdString();
    }
}

TEST_F(SafeFileTest, APipeAtTheRulesOrPathsFileReadsAsUnreadable)
{
    Locations locations = Locations::macos();
    locations.dataFolder = m_folder.path() + u'/';
    ASSERT_TRUE(makePipe(locations.rulesFile()));
    ASSERT_TRUE(makePipe(locations.watchPathsFile()));
    RuleList rules{Rule{.filePattern = QStringLiteral("/kept")}};
    WatchPathList paths;
    PipeRescue rescue({locations.rulesFile(), locations.watchPathsFile()});
    EXPECT_FALSE(loadRules(rules, locations.rulesFile()));
    ListFiles(locations).loadWatchPaths(paths);
    EXPECT_TRUE(rescue.finish());
    EXPECT_EQ(rules.size(), 1);
    // As for any unreadable paths file: the defaults, saved in place of the pipe.
    EXPECT_EQ(paths, defaultWatchPaths(locations));
    EXPECT_EQ(fileBytes(locations.watchPathsFile()), watchPathsFileContents(paths));
}

TEST_F(SafeFileTest, ReplacingKeepsPermissionsAndLinksAndLeavesNothingBehind)
{
    ASSERT_TRUE(writeBytes(path("private"), "old"));
    ASSERT_TRUE(QFile::setPermissions(path("private"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    EXPECT_TRUE(writeFileAtomically(path("private"), "new"));
    EXPECT_EQ(fileBytes(path("private")), "new");
    // 0640, set by ReadOwner, WriteOwner and ReadGroup, survives the replacement.
    EXPECT_EQ(permissions(path("private")), 0640u);

    // A new file is private whatever the umask, and the umask stays as it was.
    const mode_t oldMask = ::umask(022);
    EXPECT_TRUE(writeFileAtomically(path("created"), "fresh"));
    EXPECT_EQ(::umask(oldMask), mode_t(022));
    EXPECT_EQ(permissions(path("created")), 0600u);

    // A linked file (kept with the user's other dotfiles, say) is written through the link.
    ASSERT_TRUE(QFile::link(path("created"), path("link")));
    EXPECT_TRUE(writeFileAtomically(path("link"), "through"));
    EXPECT_TRUE(QFileInfo(path("link")).isSymLink());
    EXPECT_EQ(fileBytes(path("created")), "through");

    // A link to anything else is replaced itself: nothing is written beside the pipe it names.
    ASSERT_TRUE(makePipe(path("pipe")));
    ASSERT_TRUE(QFile::link(path("pipe"), path("link to pipe")));
    // The FIFO itself stays, as the listing below shows; the link becomes a regular file holding
    // "x".
    EXPECT_TRUE(writeFileAtomically(path("link to pipe"), "x"));
    EXPECT_FALSE(QFileInfo(path("link to pipe")).isSymLink());
    EXPECT_EQ(fileBytes(path("link to pipe")), "x");

    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    // A folder and a path with a missing parent both fail.
    EXPECT_FALSE(writeFileAtomically(path("folder"), "x"));
    EXPECT_FALSE(writeFileAtomically(path("missing/file"), "x"));
    EXPECT_TRUE(writeFileAtomically(path("empty"), {}));
    EXPECT_EQ(fileBytes(path("empty")), QByteArray());
    // The listing shows that none of these saves, the failed ones included, left a temporary file
    // behind.
    EXPECT_EQ(filesIn(m_folder.path()),
              (QStringList{"created", "empty", "folder", "link", "link to pipe", "pipe", "private"}));
}

TEST(SafeFileFullDisk, RulesAndPathsKeepTheirOldBytes)
{
    RuleList manyRules;
    for (int i = 0; i < 200; ++i) {
        manyRules.append(Rule{.filePattern = QStringLiteral("/home/*/folder%1/*").arg(i),
                              .trigger = QStringLiteral("Created"),
                              .action = QStringLiteral("Log Event")});
    }
    // 400 copies of one path: the list keeps duplicates and only needs enough bytes to overflow
    // the free space.
    const WatchPathList manyPaths(400, QStringLiteral("/home/ann/a folder with a rather long name/"));
    const RuleList oneRule{Rule{.filePattern = QStringLiteral("/new"), .trigger = QStringLiteral("Deleted")}};
    const QByteArray oldRules = "/home/*/.config/autostart/*.desktop|Created||||Display Alert|Look\n";
    const QByteArray oldPaths = "/home/ann/\n/home/ann/Downloads/\n";
    using Save = std::function<bool(const QString&)>;
    const struct {
        const char* name;
        QString fileName;
        QByteArray old;
        qint64 spare; // bytes left free: none, or a page while the new file needs several
        Save save;
    } cases[] = {
        {"rules, disk full", "Pathwarden_rules.dat", oldRules, 0,
         [&](const QString& f) { return saveRules(oneRule, f); }},
        {"rules, part fits", "Pathwarden_rules.dat", oldRules, 4096,
         [&](const QString& f) { return saveRules(manyRules, f); }},
        {"paths, disk full", "Pathwarden_paths.txt", oldPaths, 0,
         [&](const QString& f) { return saveWatchPaths({QStringLiteral("/new/")}, f); }},
        {"paths, part fits", "Pathwarden_paths.txt", oldPaths, 4096,
         [&](const QString& f) { return saveWatchPaths(manyPaths, f); }},
    };
    for (const auto& [name, fileName, old, spare, save] : cases) {
        SCOPED_TRACE(name);
        const SmallTmpfs disk;
        if (!disk.isMounted()) {
            // GTEST_SKIP ends the whole test, so no later case runs either.
            GTEST_SKIP() << disk.refusal().toStdString();
        }
        const QString file = disk.filePath(fileName);
        ASSERT_TRUE(writeBytes(file, old));
        ASSERT_TRUE(disk.fill(spare));
        EXPECT_FALSE(save(file));
        EXPECT_EQ(fileBytes(file), old);
        // Only the old file and the filler remain, so a failed save leaves no partial temporary
        // file.
        EXPECT_EQ(filesIn(disk.path()), (QStringList{fileName, "filler"}));
        // With room again the same save goes through.
        disk.empty();
        EXPECT_TRUE(save(file));
        // Proves the retried save really replaced the old contents.
        EXPECT_NE(fileBytes(file), old);
    }
}

TEST_F(SafeFileTest, StrayTemporaryFilesOfInterruptedSavesAreRemovedAndNothingElse)
{
    // Left by saves killed midway, in the writer's exact form; beside them the user's own files.
    const QStringList strays{"rules.dat.0123456789abc", "rules.dat.zzzzzzzzzzzzz"};
    const QStringList kept{"rules.dat",          "rules.dat.bak",           "rules.dat.0123456789ab",
                           "rules.dat.0123456789ABC", "rules.dat.0123456789abcd", "other.dat.0123456789abc"};
    for (const QString& name : strays + kept) {
        ASSERT_TRUE(writeBytes(m_folder.filePath(name), "x"));
    }
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("rules.dat.aaaaaaaaaaaaa")));

    // The return value counts the files removed: the two strays.
    EXPECT_EQ(removeStrayTemporaryFiles(path("rules.dat")), 2);
    QStringList expected = kept + QStringList{QStringLiteral("rules.dat.aaaaaaaaaaaaa")};
    expected.sort();
    EXPECT_EQ(filesIn(m_folder.path()), expected);

    // What the writer makes is of that form: a save whose rename fails leaves its file behind
    // only in a crash, so the form is checked on the name the writer would give.
    EXPECT_TRUE(isTemporaryFileName(u"Pathwarden_rules.dat.00000000000zz", u"Pathwarden_rules.dat"));
}
