// Patterns that push the expression engine to its limits: the answer stays the one an
// uncached expression gives, and one match never takes the memory of the machine.
#include "core/RuleMatcher.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString path(qsizetype nameLength)
{
    return QStringLiteral("/home/ann/") + QString(nameLength, u'a');
}

} // namespace

// A repeated group over a long name outgrows the JIT's stack; the cached expression used to
// give up there and report no match where the uncached one matched.
TEST(MatcherLimitsTest, CachedAndUncachedAgreeWhereTheJitStackRunsOut)
{
    const struct {
        QString pattern;
        qsizetype nameLength;
        bool matches;
    } cases[] = {
        {QStringLiteral("/home/ann/(\\w)+"), 4000, true},
        {QStringLiteral("/home/ann/(\\w|b)+"), 4000, true},
        {QStringLiteral("/home/ann/(\\w)+"), 20, true},
        {QStringLiteral("/home/ann/(\\w)+x"), 4000, false},
    };
    RuleMatcher cached(RuleMatcher::Caching::CachePatterns);
    RuleMatcher uncached(RuleMatcher::Caching::CompileEveryTime);
    for (const auto& [pattern, nameLength, matches] : cases) {
        SCOPED_TRACE(pattern.toStdString() + " over a name of " + std::to_string(nameLength));
        EXPECT_EQ(uncached.patternMatches(pattern, path(nameLength)), matches);
        EXPECT_EQ(cached.patternMatches(pattern, path(nameLength)), matches);
        EXPECT_EQ(cached.patternMatches(pattern, path(nameLength)), matches); // once compiled
    }
}

// Thousands of groups made every backtracking step copy a large frame: one match over a long
// path took a second and a gigabyte. Past the memory bound the pattern does not match.
TEST(MatcherLimitsTest, PatternOfThousandsOfGroupsStaysWithinTheMemoryBound)
{
    const QString pattern = QStringLiteral("()").repeated(3000) + QStringLiteral("/home/ann/(\\w)+");
    const long before = peakMemoryKiB();
    RuleMatcher cached(RuleMatcher::Caching::CachePatterns);
    RuleMatcher uncached(RuleMatcher::Caching::CompileEveryTime);
    EXPECT_FALSE(uncached.patternMatches(pattern, path(4000)));
    EXPECT_FALSE(cached.patternMatches(pattern, path(4000)));
    // Tens of groups over the same path stay well within the bound and match.
    const QString fewGroups = QStringLiteral("()").repeated(50) + QStringLiteral("/home/ann/(\\w)+");
    EXPECT_TRUE(uncached.patternMatches(fewGroups, path(4000)));
    EXPECT_TRUE(cached.patternMatches(fewGroups, path(4000)));
    EXPECT_LT(peakMemoryKiB() - before, 256 * 1024);
}
