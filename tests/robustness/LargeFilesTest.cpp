// Rules and paths files far larger than the program writes load whole and correctly; how fast
// is measured by bench/files_bench.cpp.
#include "core/RulesFile.h"
#include "core/WatchPaths.h"
#include "tests/robustness/LargeRulesFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LargeFilesTest : public testing::Test {
protected:
    QString writeFile(const QByteArray& contents)
    {
        const QString path = m_folder.filePath(QStringLiteral("file"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        return path;
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(LargeFilesTest, HundredThousandRuleLines)
{
    const QString path = writeFile(manyRulesFile(100'000));
    RuleList rules;
    ASSERT_TRUE(loadRules(rules, path));
    ASSERT_EQ(rules.size(), 100'000);
    const Rule expected{"/home/*/Projects/p99999/*", "Moved to Trash", ".pdf,.odt,.txt", {}, {}, "Log Event", {}};
    EXPECT_EQ(rules.last(), expected);

    // Saved and read again, nothing is lost.
    ASSERT_TRUE(saveRules(rules, path));
    RuleList reloaded;
    ASSERT_TRUE(loadRules(reloaded, path));
    EXPECT_EQ(reloaded, rules);
}

TEST_F(LargeFilesTest, OneTenMegabyteLine)
{
    const QString path = writeFile(oneLongLineFile(10 * 1024 * 1024));
    RuleList rules;
    ASSERT_TRUE(loadRules(rules, path));
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].filePattern, "/home/*/Downloads/*");
    EXPECT_EQ(rules[0].action, "Display Alert");
    EXPECT_EQ(rules[0].actionOptions, "Too long");
    EXPECT_TRUE(rules[0].extensions.startsWith(QStringLiteral(".ext0,.ext1,")));
    EXPECT_GT(rules[0].extensions.size(), 10 * 1000 * 1000);
}

TEST_F(LargeFilesTest, WatchPathsFileOfOneTenMegabyteLineAndManyLines)
{
    const QByteArray longLine = '/' + QByteArray(10 * 1024 * 1024, 'd') + '\n';
    QByteArray manyLines;
    for (int i = 0; i < 100'000; ++i) {
        manyLines += "/home/ann/folder" + QByteArray::number(i) + "/\n";
    }
    const QString path = writeFile(longLine + manyLines);
    WatchPathList paths;
    ASSERT_TRUE(readWatchPaths(paths, path));
    ASSERT_EQ(paths.size(), 100'001);
    EXPECT_EQ(paths[0].size(), longLine.size() - 1);
    EXPECT_EQ(paths.last(), "/home/ann/folder99999/");
}
