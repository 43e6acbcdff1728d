#pragma once

#include <QString>

/// The container and encoding of a written test tone.
enum class ToneFormat { Aiff, Wav, OggVorbis };

/// Writes a mono 440 Hz tone with the given number of frames (16-bit PCM, or Vorbis for Ogg);
/// false on failure.
bool writeTone(const QString& path, qint64 frames, ToneFormat format, int sampleRate = 44100);

/// Writes a 16-bit mono AIFF of a 440 Hz tone with the given number of frames; false on failure.
bool writeToneAiff(const QString& path, qint64 frames, int sampleRate = 44100);
