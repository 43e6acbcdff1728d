/*
 * Writes test tone files through libsndfile. The chosen format is turned into sndfile's container
 * and encoding bits. A mono 440 Hz sine of amplitude 8000 is then generated sample by sample and
 * written in a single call.
 */
#include "SoundFixtures.h"

#include <QFile>

#include <cmath>
#include <numbers>
#include <sndfile.h>
#include <vector>

namespace {

int sndfileFormat(ToneFormat format)
{
    switch (format) {
    case ToneFormat::Wav:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case ToneFormat::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case ToneFormat::Aiff:
        break;
    }
    // AIFF, and any value outside the enum, falls through to 16-bit PCM AIFF.
    return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
}

} // namespace

bool writeTone(const QString& path, qint64 frames, ToneFormat format, int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = sndfileFormat(format);
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    std::vector<short> samples(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = short(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / sampleRate));
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    // True only when every requested frame was written; the file is closed in both cases.
    return written == frames;
}

bool writeToneAiff(const QString& path, qint64 frames, int sampleRate)
{
    return writeTone(path, frames, ToneFormat::Aiff, sampleRate);
}
