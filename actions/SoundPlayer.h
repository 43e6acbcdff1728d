#pragma once

#include <QString>

/// The desktop sound theme's sounds that the program plays.
enum class SystemSound {
    /// The alert sound of Display Alert ("dialog-warning").
    Alert,
    /// A plain notification ("message").
    Message,
};

/// The program's sounds: the one `currentSound` that Play Sound and the rule editor's preview
/// share, and the desktop's system sounds, which play beside it without touching it.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    /// Stops and releases `currentSound`, then loads the file as the new `currentSound` and
    /// plays it from its start without waiting. A file that cannot be loaded leaves none.
    virtual void replaceCurrentSound(const QString& path) = 0;
    /// Stops and releases `currentSound`, if there is one (at quit).
    virtual void releaseCurrentSound() = 0;
    /// Plays a sound of the freedesktop sound theme; silent when the theme does not have it.
    virtual void playSystemSound(SystemSound sound) = 0;
};
