/*
 * Checks the rule's sound path before handing it to the player, so a missing, empty or folder path
 * leaves the current sound untouched.
 */
#include "actions/RuleSound.h"

#include "actions/SoundPlayer.h"

#include <QFileInfo>

void playRuleSound(SoundPlayer& sounds, const QString& soundFile)
{
    const QFileInfo item(soundFile);
    if (soundFile.isEmpty() || !item.exists() || item.isDir() || item.size() <= 0) {
        return;
    }
    sounds.replaceCurrentSound(soundFile);
}
