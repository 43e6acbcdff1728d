/*
 * Checks the helpers that prepare and vet rule fields before a rule is stored. Extension tokens
 * are joined into a lower-cased, dot-prefixed comma list and split back with empty pieces kept.
 * The characters "|", CR and LF are stripped from field text, and a chosen path holding them is
 * refused by name. New rules are compared with stored ones, and the remaining-rules message is
 * checked. Each case feeds literal input and compares the exact QString result.
 */
#include "core/RuleValidation.h"

#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

TEST(RuleValidationTest, JoinExtensionTokens)
{
    EXPECT_EQ(joinExtensionTokens({}), QString());
    EXPECT_EQ(joinExtensionTokens({QStringLiteral("PNG"), QStringLiteral("jpg")}), QStringLiteral(".png,.jpg"));
    // Each token is trimmed of spaces, lower-cased beyond ASCII as well (Ä becomes ä) and given a
    // leading dot. An empty token still yields a lone ".", so the joined text keeps one piece per
    // token.
    EXPECT_EQ(joinExtensionTokens({QStringLiteral(" .Pdf "), QString(), QStringLiteral("ÄB")}),
              QStringLiteral(".pdf,.,.äb"));
}

TEST(RuleValidationTest, SplitExtensionTokensKeepsEmptyPieces)
{
    // Empty text gives no pieces at all rather than one empty piece.
    EXPECT_EQ(splitExtensionTokens(u""), QStringList());
    // The space after the comma is gone from ".pdf", so pieces come back trimmed of spaces.
    EXPECT_EQ(splitExtensionTokens(u".png, .pdf"), (QStringList{QStringLiteral(".png"), QStringLiteral(".pdf")}));
    // Two commas in a row give an empty piece between them: three pieces for two commas.
    EXPECT_EQ(splitExtensionTokens(u".a,,.b"), (QStringList{QStringLiteral(".a"), QString(), QStringLiteral(".b")}));
}

TEST(RuleValidationTest, FieldBreakersAreDropped)
{
    // "|", CR and LF are removed wherever they stand, while the tab in the next case stays, so
    // only those three characters break a field.
    EXPECT_EQ(withoutFieldBreakers(u"a|b\r\nc"), QStringLiteral("abc"));
    EXPECT_EQ(withoutFieldBreakers(u"plain\ttext"), QStringLiteral("plain\ttext"));
}

TEST(RuleValidationTest, ChosenPathsARuleCannotHoldAreRefusedByName)
{
    struct Case {
        const char16_t* path;
        const char16_t* message;
    };
    // The message quotes the path with each line break shown as "?". When a path holds both a line
    // break and "|", as in the last case, the line break is the one reported.
    const Case cases[] = {
        {u"/home/ann/Music/ding.oga", u""},
        {u"/home/ann/tab\tand space/", u""}, // other control characters are the file system's business
        {u"", u""},
        {u"/home/ann/a|b/", u"The path \"/home/ann/a|b/\" cannot be used: a rule cannot hold the character \"|\".\n"},
        {u"/tmp/two\nlines.wav", u"The path \"/tmp/two?lines.wav\" cannot be used: a rule cannot hold a line break.\n"},
        {u"/tmp/cr\r|.aiff", u"The path \"/tmp/cr?|.aiff\" cannot be used: a rule cannot hold a line break.\n"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(unusableChosenPathMessage(path), QString::fromUtf16(c.message)) << path.toStdString();
        // Refused exactly when the rules file could not hold the path as it is.
        EXPECT_EQ(unusableChosenPathMessage(path).isEmpty(), withoutFieldBreakers(path) == path);
    }
}

TEST(RuleValidationTest, DuplicateRule)
{
    // The second stored rule carries "kept" in its fourth field, the one the cases below call
    // reserved1.
    const RuleList rules = {
        {QStringLiteral("/home/*/Downloads/*"),
         QStringLiteral("Created"),
         QStringLiteral(".png"),
         {},
         {},
         QStringLiteral("Log Event"),
         {}},
        {QStringLiteral("/tmp/*"),
         QStringLiteral("Deleted"),
         {},
         QStringLiteral("kept"),
         {},
         QStringLiteral("Log Event"),
         {}},
    };
    struct Case {
        const char16_t* pattern;
        const char16_t* trigger;
        const char16_t* extensions;
        const char16_t* reserved1;
        bool duplicate;
    };
    // An edited rule is compared with the other rules only (RuleEditorTest saves one unchanged).
    const Case cases[] = {
        {u"/home/*/Downloads/*", u"Created", u".png", u"", true},
        {u"/home/*/downloads/*", u"Created", u".png", u"", false}, // letter case
        {u"/home/*/Downloads/", u"Created", u".png", u"", false},  // "/" is not "/*"
        {u"/home/*/Downloads/*", u"Deleted", u".png", u"", false},
        {u"/home/*/Downloads/*", u"Created", u"", u"", false},
        {u"/tmp/*", u"Deleted", u"", u"", false}, // the stored rule's reserved1 is not empty
        {u"/tmp/*", u"Deleted", u"", u"kept", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDuplicateRule(rules, c.pattern, c.trigger, c.extensions, c.reserved1), c.duplicate)
            << QString::fromUtf16(c.pattern).toStdString();
    }
    // The token PNG and the stored ".png" meet after joining.
    EXPECT_TRUE(
        isDuplicateRule(rules, u"/home/*/Downloads/*", u"Created", joinExtensionTokens({QStringLiteral("PNG")}), u""));
}

TEST(RuleValidationTest, RemainingRulesText)
{
    // 24 existing rules leave 0 and none leave 24, so the message counts down from 24.
    EXPECT_EQ(remainingRulesText(24), QStringLiteral("You can add up to 0 more Rules"));
    EXPECT_EQ(remainingRulesText(0), QStringLiteral("You can add up to 24 more Rules"));
}
