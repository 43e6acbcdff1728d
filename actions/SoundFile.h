#pragma once

#include "platform/UniqueFd.h"

#include <QString>

#include <memory>

struct sf_private_tag;

/// A sound file open for decoding with libsndfile, read as interleaved 16-bit frames.
class SoundFile {
public:
    /// Opens a regular, non-empty file that libsndfile can decode (AIFF, WAV, FLAC, Ogg);
    /// null when the path is missing, a folder, a device or pipe, empty, unreadable or no sound.
    static std::unique_ptr<SoundFile> open(const QString& path);

    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    /// The number of frames the file says it holds.
    qint64 frames() const { return m_frames; }

    /// Reads up to `frames` frames into `buffer` (frames x channels samples); the frames read,
    /// 0 at the end or on a decoding error.
    qint64 readFrames(qint16* buffer, qint64 frames);
    /// Goes back to the first frame; false when the file cannot seek.
    bool rewind();

    struct Opened {
        UniqueFd fd;
        sf_private_tag* file;
    };
    /// Takes over an open descriptor and its libsndfile handle; only `open` makes them.
    SoundFile(Opened opened, int channels, int sampleRate, qint64 frames);

private:
    UniqueFd m_fd;
    sf_private_tag* m_file;
    int m_channels;
    int m_sampleRate;
    qint64 m_frames;
};
