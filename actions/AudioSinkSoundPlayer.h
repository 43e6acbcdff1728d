#pragma once

#include "actions/SoundPlayer.h"

#include <memory>

class Sound;

/// Plays sounds decoded by libsndfile through Qt Multimedia audio sinks. Every sink is
/// stopped and deleted with this object, which must be destroyed before the application.
class AudioSinkSoundPlayer final : public SoundPlayer {
public:
    AudioSinkSoundPlayer();
    ~AudioSinkSoundPlayer() override;
    AudioSinkSoundPlayer(const AudioSinkSoundPlayer&) = delete;
    AudioSinkSoundPlayer& operator=(const AudioSinkSoundPlayer&) = delete;

    void replaceCurrentSound(const QString& path) override;
    void releaseCurrentSound() override;
    void playSystemSound(SystemSound sound) override;

    /// The loaded sound's file, or empty. Only tests ask: with no audio device, it is how they
    /// see which file Play Sound left loaded.
    QString currentSoundPath() const;

private:
    std::unique_ptr<Sound> m_currentSound;
    /// The last system sound; a new one replaces it.
    std::unique_ptr<Sound> m_systemSound;
};

/// The file of a sound theme sound in the freedesktop theme under the XDG data folders;
/// empty when it is not installed.
QString systemSoundFile(SystemSound sound);
