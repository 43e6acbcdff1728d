#pragma once

#include <QString>

/// Writes a 16-bit mono AIFF of a 440 Hz tone with the given number of frames; false on failure.
bool writeToneAiff(const QString& path, qint64 frames, int sampleRate = 44100);
