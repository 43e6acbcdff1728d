// Rules and paths files far larger than the program writes load correctly: every line that can
// be a rule or a path, and no line longer than 64 KiB, which is skipped without being held; how
// fast is measured by bench/files_bench.cpp.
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

TEST_F(LargeFilesTest, ATenMegabyteLineIsSkippedAndTheOtherRulesKept)
{
    const QString path = writeFile(manyRulesFile(2) + oneLongLineFile(10 * 1024 * 1024) + manyRulesFile(1) +
                                   oneLongLineFile(MaxListLineBytes + 1) + oneLongLineFile(MaxListLineBytes - 100));
    RuleList rules;
    EXPECT_EQ(readRulesFile(rules, path), LinesRead::SkippedLongLines);
    ASSERT_EQ(rules.size(), 4);
    EXPECT_EQ(rules[2].filePattern, "/home/*/Projects/p0/*");
    // A line just under the limit is a rule like any other.
    EXPECT_EQ(rules[3].actionOptions, "Too long");
    EXPECT_GT(rules[3].extensions.size(), MaxListLineBytes - 200);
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
    EXPECT_EQ(readWatchPathsFile(paths, path), LinesRead::SkippedLongLines);
    ASSERT_EQ(paths.size(), 100'000);
    EXPECT_EQ(paths.first(), "/home/ann/folder0/");
    EXPECT_EQ(paths.last(), "/home/ann/folder99999/");
}
