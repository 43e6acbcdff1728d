/*
 * Tests the watch-paths file. ListFiles::loadWatchPaths reads one path per line, skipping empty
 * lines and keeping spaces. When the file is missing or holds no paths, it installs the default
 * paths and writes them. saveWatchPaths writes each path followed by LF. The fixture points a
 * macOS Locations at a fresh temporary folder. remainingWatchPathsText is checked alongside,
 * counting down from 16.
 */
#include "core/WatchPaths.h"

#include "core/ListFiles.h"
#include "tests/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WatchPathsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp stops the test before its body runs.
        ASSERT_TRUE(m_folder.isValid());
        m_locations = Locations::macos();
        m_locations.dataFolder = m_folder.path() + u'/';
    }

    void writePathsFile(const QByteArray& contents)
    {
        QFile file(m_locations.watchPathsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QByteArray pathsFile() const { return fileBytes(m_locations.watchPathsFile()); }

    QTemporaryDir m_folder;
    Locations m_locations;
};

TEST_F(WatchPathsFileTest, MissingFileGivesTheDefaultsAndWritesThem)
{
    WatchPathList paths;
    ListFiles(m_locations).loadWatchPaths(paths);

    // The four macOS defaults, built under the home folder Locations::macos() gives.
    EXPECT_EQ(paths, (WatchPathList{"/Users/ann/", "/Users/ann/Downloads/", "/Users/ann/Documents/", "/Volumes/"}));
    EXPECT_EQ(pathsFile(), "/Users/ann/\n/Users/ann/Downloads/\n/Users/ann/Documents/\n/Volumes/\n");
    // 16 − 4 leaves 12.
    EXPECT_EQ(remainingWatchPathsText(paths.size()), "You can add up to 12 more Watch Paths");
}

TEST_F(WatchPathsFileTest, LinesBecomePathsAndSaveWritesLf)
{
    QByteArray twentyLines;
    WatchPathList twentyPaths;
    for (int i = 1; i <= 20; ++i) {
        twentyLines += "/folder" + QByteArray::number(i) + '\n';
        twentyPaths.append(QStringLiteral("/folder%1").arg(i));
    }
    const struct {
        const char* name;
        QByteArray contents;
        WatchPathList expected;
    } cases[] = {
        {"empty line skipped", "/a\n\n/b\n", {"/a", "/b"}}, {"CR LF line ends", "/a\r\n/b\r\n", {"/a", "/b"}},
        {"spaces kept", "  /a b \n", {"  /a b "}},          {"last line without LF", "/a\n/b", {"/a", "/b"}},
        {"twenty lines", twentyLines, twentyPaths},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        writePathsFile(testCase.contents);
        WatchPathList paths;
        ListFiles(m_locations).loadWatchPaths(paths);
        EXPECT_EQ(paths, testCase.expected);

        // The expected bytes are each path plus "\n", so CRLF input comes back as LF and a missing
        // last newline is added.
        ASSERT_TRUE(saveWatchPaths(paths, m_locations.watchPathsFile()));
        QByteArray expectedFile;
        for (const QString& path : testCase.expected) {
            expectedFile += path.toUtf8() + '\n';
        }
        EXPECT_EQ(pathsFile(), expectedFile);
    }
    // 16 − 20 gives −4: loading does not cap the list and the message shows the negative count as
    // it is.
    EXPECT_EQ(remainingWatchPathsText(twentyPaths.size()), "You can add up to -4 more Watch Paths");
}

TEST_F(WatchPathsFileTest, EmptyFileInstallsTheDefaultsAndEmptyListSavesNothing)
{
    // Blank lines alone give no paths, so the defaults are installed as for a missing file.
    writePathsFile("\n\n");
    WatchPathList paths;
    ListFiles(m_locations).loadWatchPaths(paths);
    EXPECT_EQ(paths.size(), 4);

    ASSERT_TRUE(saveWatchPaths({}, m_locations.watchPathsFile()));
    // An empty list saves zero bytes, not even a newline.
    EXPECT_EQ(pathsFile(), QByteArray());
    EXPECT_EQ(remainingWatchPathsText(0), "You can add up to 16 more Watch Paths");
}

} // namespace
