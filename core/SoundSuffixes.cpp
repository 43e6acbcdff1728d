/*
 * Keeps one list of playable sound suffixes and derives from it both the editor's test for a sound
 * in text and the chooser's name filter, so the two always agree.
 */
#include "core/SoundSuffixes.h"

#include <algorithm>

const QStringList& playableSoundSuffixes()
{
    // The desktop's own sounds are Ogg files named ".oga".
    static const QStringList suffixes = {QStringLiteral(".aiff"), QStringLiteral(".aif"), QStringLiteral(".wav"),
                                         QStringLiteral(".flac"), QStringLiteral(".ogg"), QStringLiteral(".oga")};
    return suffixes;
}

bool mentionsPlayableSound(QStringView text)
{
    const QStringList& suffixes = playableSoundSuffixes();
    // The suffix may sit anywhere, so "chime.wav.txt" counts too.
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [text](const QString& suffix) { return text.contains(suffix, Qt::CaseSensitive); });
}

QString soundFileNameFilter()
{
    QStringList patterns;
    for (const QString& suffix : playableSoundSuffixes()) {
        // Each ".wav" becomes "*.wav"; the patterns are joined by spaces.
        patterns.append(u'*' + suffix);
    }
    return QStringLiteral("Audio Files (%1)").arg(patterns.join(u' '));
}
