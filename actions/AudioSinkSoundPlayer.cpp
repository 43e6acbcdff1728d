/*
 * Implements SoundPlayer with two Sound slots. One holds the current sound, which is replaced or
 * released on request; the other holds the last system sound, which playSystemSound overwrites.
 * systemSoundFile finds theme files by searching the XDG data folders, and each slot plays through
 * Sound::load and playFromStart.
 */
#include "actions/AudioSinkSoundPlayer.h"

#include "actions/Sound.h"

#include <QStandardPaths>

QString systemSoundFile(SystemSound sound)
{
    const QString name = sound == SystemSound::Alert ? QStringLiteral("dialog-warning") : QStringLiteral("message");
    // Extensions are tried in this order, so an .oga file wins over an .ogg or .wav of the same
    // name.
    for (const char* extension : {".oga", ".ogg", ".wav"}) {
        const QString found =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("sounds/freedesktop/stereo/") + name + QLatin1String(extension));
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

AudioSinkSoundPlayer::AudioSinkSoundPlayer() = default;

AudioSinkSoundPlayer::~AudioSinkSoundPlayer() = default;

void AudioSinkSoundPlayer::replaceCurrentSound(const QString& path)
{
    // Order matters: the old sound is stopped and released before the new file is even
    // tried, so an unloadable file leaves silence.
    releaseCurrentSound();
    m_currentSound = Sound::load(path);
    if (m_currentSound) {
        m_currentSound->playFromStart();
    }
}

void AudioSinkSoundPlayer::releaseCurrentSound()
{
    m_currentSound.reset();
}

QString AudioSinkSoundPlayer::currentSoundPath() const
{
    return m_currentSound ? m_currentSound->path() : QString();
}

void AudioSinkSoundPlayer::playSystemSound(SystemSound sound)
{
    const QString file = systemSoundFile(sound);
    if (file.isEmpty()) {
        return;
    }
    // Assigning the new Sound destroys the previous one, which stops it, so only one system sound
    // plays at a time.
    m_systemSound = Sound::load(file);
    if (m_systemSound) {
        m_systemSound->playFromStart();
    }
}
