#include "core/LineReader.h"
#include "core/TextRules.h"
#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

/// The bytes of a literal, NUL bytes inside it included.
template <std::size_t N> QByteArray bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

} // namespace

TEST(TextRules, TrimmingRemovesSpacesOnly)
{
    EXPECT_EQ(trimSpaces(u"  a b  "), QStringLiteral("a b"));
    EXPECT_EQ(trimSpaces(u" \ta\t "), QStringLiteral("\ta\t"));
    EXPECT_EQ(trimSpaces(u"   "), QString());
}

TEST(TextRules, LowerCasingMapsLettersBeyondAscii)
{
    EXPECT_EQ(lowerCase(u"ABC/Déjà/ÀÉÎ/ΣΑ/Ж"), QStringLiteral("abc/déjà/àéî/σα/ж"));
    // Code units outside the basic plane pass through unchanged, as does everything else.
    EXPECT_EQ(lowerCase(u"😀 1.TXT"), QStringLiteral("😀 1.txt"));
}

TEST(LineReader, EndsLinesAtLfCrCrLfAndNul)
{
    const QStringList expected = {QStringLiteral("a"), QStringLiteral("b"), QString(),
                                  QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")};
    EXPECT_EQ(readLines(bytes("a\nb\r\rc\r\nd\0e")), expected);
    EXPECT_EQ(readLines("a\nb\n\nc\nd\ne\n"), expected);
    EXPECT_EQ(readLines(""), QStringList());
    EXPECT_EQ(readLines("\n"), QStringList{QString()});
}

TEST(LineReader, ReadsBadBytesAsQuestionMarksAndKeepsTheByteOrderMark)
{
    EXPECT_EQ(readLines("a\xff"
                        "b\x80\xc3\xa9\n"),
              QStringList{QStringLiteral("a?b?é")});
    // A lead byte whose sequence is cut short is a bad byte too; what follows it is kept.
    EXPECT_EQ(readLines("x\xe2\x82y"), QStringList{QStringLiteral("x??y")});
    EXPECT_EQ(readLines("\xef\xbb\xbf/a"), QStringList{QStringLiteral("\ufeff/a")});
}
