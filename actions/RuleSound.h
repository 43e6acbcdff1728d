#pragma once

#include <QString>

class SoundPlayer;

/// Play Sound: the rule's own sound file becomes the current sound. A missing or empty file, or a
/// folder, plays nothing.
void playRuleSound(SoundPlayer& sounds, const QString& soundFile);
