/*
 * Checks which sound files count as playable. mentionsPlayableSound looks for a known suffix
 * anywhere in an action's option text, matching letter case exactly. soundFileNameFilter builds
 * the filter for the sound chooser. The second test parses that filter as Qt's file dialog would
 * and checks that every file it shows is one mentionsPlayableSound accepts, keeping the two lists
 * in step.
 */
#include "core/SoundSuffixes.h"

#include "tests/core/QtPrinters.h"

#include <QRegularExpression>

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

TEST(SoundSuffixesTest, PlayIsOfferedForEveryDecodedSuffixInItsExactCase)
{
    struct Case {
        const char16_t* options;
        bool playable;
    };
    const Case cases[] = {
        {u"/System/Library/Sounds/Sosumi.aiff", true},
        {u"/home/ann/beep.aif", true},
        {u"/home/ann/beep.wav", true},
        {u"/home/ann/beep.flac", true},
        {u"/home/ann/beep.ogg", true},
        {u"/usr/share/sounds/freedesktop/stereo/bell.oga", true},
        {u"/home/ann/a.aiff.bak", true}, // anywhere in the text, not only at the end
        {u"/x/Old.AIFF", false},         // compared exactly
        {u"/home/ann/beep.WAV", false},
        {u"/home/ann/beep.mp3", false},
        {u"Hello there", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mentionsPlayableSound(c.options), c.playable) << QString::fromUtf16(c.options).toStdString();
    }
}

TEST(SoundSuffixesTest, TheSoundChooserShowsTheFilesPlayCanPreview)
{
    // The chooser reads the patterns between the parentheses of its filter, as Qt's file dialog does.
    const QString filter = soundFileNameFilter();
    // Text before "(" is the filter's label; the patterns follow, separated by single spaces, up
    // to the closing ")".
    const qsizetype open = filter.indexOf(u'(');
    ASSERT_GE(open, 0) << filter.toStdString();
    ASSERT_TRUE(filter.endsWith(u')')) << filter.toStdString();
    // For "S (*.a *.b)", size 11 and open 2, mid(3, 7) gives "*.a *.b" without either parenthesis.
    const QStringList patterns = filter.mid(open + 1, filter.size() - open - 2).split(u' ');
    const auto shown = [&patterns](const QString& name) {
        return std::any_of(patterns.begin(), patterns.end(), [&name](const QString& pattern) {
            // The wildcard expression is anchored to the whole name, so "a.aiff.bak" is hidden
            // though its text mentions a playable suffix.
            return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch();
        });
    };

    const std::pair<const char*, bool> cases[] = {
        {"Sosumi.aiff", true}, {"beep.aif", true},  {"beep.wav", true},   {"beep.flac", true}, {"beep.ogg", true},
        {"bell.oga", true},    {"beep.mp3", false}, {"notes.txt", false}, {"README", false},   {"a.aiff.bak", false},
    };
    for (const auto& [name, isShown] : cases) {
        const QString file = QString::fromLatin1(name);
        EXPECT_EQ(shown(file), isShown) << name;
        // Only one direction is required: every shown file is playable, not every playable text
        // shown.
        if (isShown) {
            EXPECT_TRUE(mentionsPlayableSound(file)) << name;
        }
    }
}
