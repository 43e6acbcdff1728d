#pragma once

#include <QString>
#include <QStringList>

/// The name suffixes of the sound files the player decodes, written as the editor compares
/// them: ".aiff", ".aif", ".wav", ".flac", ".ogg", ".oga".
const QStringList& playableSoundSuffixes();

/// True when `text` holds one of the playable suffixes anywhere, compared exactly (".AIFF" does
/// not count): the rule editor's test whether Play has a sound to preview.
bool mentionsPlayableSound(QStringView text);

/// The sound chooser's name filter over the same suffixes: "Audio Files (*.aiff *.aif ...)".
QString soundFileNameFilter();
