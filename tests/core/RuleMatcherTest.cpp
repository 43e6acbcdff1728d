/*
 * Tests how a rule matches an event: the file pattern against the whole path ignoring case, the
 * trigger text against the event kind, and the extension list against the path's last extension.
 * In a pattern "*" stands for any run of characters, "/" included, "?" for exactly one, and "."
 * only for itself; other characters keep their meaning as expression syntax. Each pattern goes
 * through a caching matcher twice and through one that compiles every time, and all three answers
 * must agree.
 */
#include "core/RuleMatcher.h"

#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One pattern, one path, and whether the pattern must match the whole path.
struct PatternCase {
    const char16_t* pattern;
    const char16_t* path;
    bool matches;
};

const PatternCase PatternCases[] = {
    {u"/Users/*/Downloads/*", u"/Users/ann/Downloads/x.pkg", true},
    {u"/Users/*/Downloads/*", u"/Users/ann/Downloads/sub/dir/x.pkg", true},
    {u"/Users/*/Downloads/*", u"/USERS/ann/downloads/x.pkg", true},
    {u"/Users/*/Downloads/*", u"/Users/ann/Downloads", false},
    {u"/Users/ann/Documents", u"/Users/ann/Documents", true},
    {u"/Users/ann/Documents", u"/Users/ann/Documents/a.txt", false},
    {u"/tmp/a?c", u"/tmp/abc", true},
    {u"/tmp/a?c", u"/tmp/a.c", true},
    {u"/tmp/a?c", u"/tmp/a/c", true},
    {u"/tmp/a?c", u"/tmp/ac", false},
    {u"/tmp/*.txt", u"/tmp/atxt", false},
    {u"/tmp/*.txt", u"/tmp/a.TXT", true},
    {u"/home/*/.config/autostart/*.desktop", u"/home/ann/.config/autostart/evil.desktop", true},
    {u"/home/*/.config/autostart/*.desktop", u"/home/ann/xconfig/autostart/evil.desktop", false},
    {u"/home/*/.config/autostart/*.desktop", u"/home/ann/.config/autostart/evil.desktop.bak", false},
    {u"/a?b.c*", u"/aXb.cde", true},
    {u"/a?b.c*", u"/aXbxcde", false},
    {u"/a?b.c*", u"/aXb.c", true},
    // Other characters keep their meaning as expression syntax: a pattern that is no valid
    // expression matches nothing, not even its own text.
    {u"/tmp/(x", u"/tmp/(x", false},
    {u"/tmp/[x", u"/tmp/[x", false},
    {u"/tmp/(a|b)", u"/tmp/b", true},
    {u"/tmp/(a|b)", u"/tmp/(a|b)", false},
    {u"/x+(y)", u"/xxxy", true},
    {u"/x+(y)", u"/x+(y)", false},
    {u"/tmp/Été/*", u"/TMP/été/x", true},
    {u"/tmp/é?", u"/tmp/éx", true},
    {u"/media/*", u"/media/ann/Backup", true},
    // Line feeds and other control characters are characters like any other: a crafted name
    // never slips past a rule, and "$" does not match before a final line feed.
    {u"/home/*/.config/autostart/*.desktop", u"/home/ann/.config/autostart/x\ny.desktop", true},
    {u"/home/*/.config/autostart/*.desktop", u"/home/ann/.config/autostart/\n.desktop", true},
    {u"/home/*/Documents/*", u"/home/ann/Documents/new\nfolder/a.pdf", true},
    {u"/home/*/Documents/*", u"/home/ann\n/Documents/a.pdf", true},
    {u"/tmp/a?c", u"/tmp/a\nc", true},
    {u"/tmp/a?c", u"/tmp/a\rc", true},
    {u"/tmp/?", u"/tmp/\n", true},
    {u"/tmp/?", u"/tmp/\x1b", true},
    {u"/tmp/?", u"/tmp/\u0085", true},
    {u"/tmp/abc", u"/tmp/abc\n", false},
    {u"/tmp/*.txt", u"/tmp/a.txt\n", false},
    {u"/tmp/*", u"/tmp/\x1b]0;pwned\x07\x1b[2J clean.txt", true},
    // Runs away past the match limit: no match, and no freeze.
    {u"/(a*)*b", u"/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
};

} // namespace

TEST(RuleMatcher, PatternMatchesTheWholePathIgnoringCase)
{
    RuleMatcher cached;
    // Compiles the pattern on each call, so its answers check those the cache gives.
    RuleMatcher fresh(RuleMatcher::Caching::CompileEveryTime);
    for (const PatternCase& c : PatternCases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        const QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(cached.patternMatches(pattern, path), c.matches)
            << pattern.toStdString() << " " << path.toStdString();
        // Twice through the cache, and once compiled afresh: always the same answer.
        EXPECT_EQ(cached.patternMatches(pattern, path), c.matches);
        // Compiled afresh, the pattern must give the same answer as through the cache.
        EXPECT_EQ(fresh.patternMatches(pattern, path), c.matches);
    }
}

TEST(RuleMatcher, TriggerIgnoresCaseButNothingElse)
{
    // Case is ignored, but the text is not trimmed: " Created" fails although findChoice would
    // accept it.
    EXPECT_TRUE(triggerMatches(QStringLiteral("mOVED to trASH"), EventKind::MovedToTrash));
    EXPECT_TRUE(triggerMatches(QStringLiteral("VOLUME MOUNTED"), EventKind::VolumeMounted));
    EXPECT_FALSE(triggerMatches(QStringLiteral(" Created"), EventKind::Created));
    EXPECT_FALSE(triggerMatches(QStringLiteral("Created"), EventKind::Modified));
}

TEST(RuleMatcher, ExtensionCandidate)
{
    // The candidate is the lower-cased last extension of the final name: "archive.tar.gz" gives
    // ".gz"; a dot only in a folder, a dot that starts the name, a dot at the end, and "plan 2.0
    // final" give none.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/a/b/Report.PDF", u".pdf"}, {u"/a/b/archive.tar.gz", u".gz"},
        {u"/a/b.d/file", u""},         {u"/a/b/notes 2.txt", u".txt"},
        {u"/a/b/plan 2.0 final", u""}, {u"/a/b/name.", u""},
        {u"/a/.profile", u""},         {u"/a\\.x", u""},
        {u"/a/b.x\"y", u".x"},         {u".x", u""},
        {u"/a/readme", u""},           {u"", u""},
    };
    for (const auto& [path, candidate] : cases) {
        EXPECT_EQ(extensionCandidate(QStringView(path)), QString::fromUtf16(candidate))
            << QString::fromUtf16(path).toStdString();
    }
}

TEST(RuleMatcher, ExtensionListAppliesOnlyWhenNotEmpty)
{
    // Items are split at commas, trimmed and compared ignoring case; an empty list matches every
    // path, and "/a/.png" has no extension, so it fails ".png".
    const std::tuple<const char16_t*, const char16_t*, bool> cases[] = {
        {u".png,.pdf", u"/a/Shot.PNG", true},
        {u".png,.pdf", u"/a/readme", false},
        {u".png,.pdf", u"/a/.png", false},
        {u" .PNG , .pdf", u"/a/x.png", true},
        {u"", u"/a/folder", true},
        // An empty item stands for "no extension".
        {u".png,", u"/a/readme", true},
    };
    for (const auto& [extensions, path, matches] : cases) {
        EXPECT_EQ(extensionMatches(QString::fromUtf16(extensions), QStringView(path)), matches)
            << QString::fromUtf16(path).toStdString();
    }
}

TEST(RuleMatcher, RuleNeedsPatternTriggerAndExtension)
{
    RuleMatcher matcher;
    // Fields in order: pattern, trigger, extension list, two empty fields, action, and the last
    // field empty.
    const Rule rule{QStringLiteral("/home/*/Downloads/*"),
                    QStringLiteral("created"),
                    QStringLiteral(".deb"),
                    {},
                    {},
                    QStringLiteral("Log Event"),
                    {}};
    // Only the first call passes; each later one breaks just one of pattern, trigger or extension.
    EXPECT_TRUE(matcher.ruleMatches(rule, QStringLiteral("/home/ann/Downloads/x.deb"), EventKind::Created));
    EXPECT_FALSE(matcher.ruleMatches(rule, QStringLiteral("/home/ann/Documents/x.deb"), EventKind::Created));
    EXPECT_FALSE(matcher.ruleMatches(rule, QStringLiteral("/home/ann/Downloads/x.deb"), EventKind::Deleted));
    EXPECT_FALSE(matcher.ruleMatches(rule, QStringLiteral("/home/ann/Downloads/x.zip"), EventKind::Created));
}
