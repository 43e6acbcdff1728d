#pragma once

#include <QString>

/// `chosenSoundPath`: the sound file last accepted or previewed in the rule editor's add form,
/// kept for the rest of the run (empty at start). One value lives in the application and is
/// passed to the rule editor.
///
/// The Play Sound action deliberately does not read it and plays the rule's own file only:
/// a sound previewed while adding one rule must not silently replace the sound of every
/// other Play Sound rule.
struct SoundChoice {
    QString chosenSoundPath;
};
