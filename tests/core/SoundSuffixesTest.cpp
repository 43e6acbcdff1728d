#include "core/SoundSuffixes.h"

#include "tests/core/QtPrinters.h"

#include <gtest/gtest.h>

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

TEST(SoundSuffixesTest, TheChoosersFilterNamesTheSameSuffixes)
{
    EXPECT_EQ(playableSoundSuffixes(),
              (QStringList{QStringLiteral(".aiff"), QStringLiteral(".aif"), QStringLiteral(".wav"),
                           QStringLiteral(".flac"), QStringLiteral(".ogg"), QStringLiteral(".oga")}));
    EXPECT_EQ(soundFileNameFilter(), QStringLiteral("Audio Files (*.aiff *.aif *.wav *.flac *.ogg *.oga)"));
}
