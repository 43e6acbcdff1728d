/*
 * Feeds an audio sink by decoding frames from the SoundFile on each read, sized to whole frames of
 * the caller's request; writing is refused.
 */
#include "actions/SoundStream.h"

#include "actions/SoundFile.h"

#include <cstring>
#include <utility>

SoundStream::SoundStream(std::unique_ptr<SoundFile> file)
    : m_file(std::move(file))
{
    open(QIODevice::ReadOnly);
}

SoundStream::~SoundStream() = default;

bool SoundStream::rewind()
{
    m_atEnd = !m_file->rewind();
    return !m_atEnd;
}

qint64 SoundStream::readData(char* data, qint64 maxSize)
{
    const qint64 frameBytes = qint64(m_file->channels()) * qint64(sizeof(qint16));
    // Only whole frames are read: with 2 channels a frame is 4 bytes, so a 4098-byte request reads
    // 1024 frames (4096 bytes).
    const qint64 wanted = maxSize / frameBytes;
    if (m_atEnd || wanted == 0) {
        return 0;
    }
    // Decoded into our own buffer: the caller's may not be aligned for 16-bit samples.
    m_buffer.resize(std::size_t(wanted * m_file->channels()));
    const qint64 read = m_file->readFrames(m_buffer.data(), wanted);
    // Zero frames read marks the end, so atEnd tells the sink there is nothing more to pull.
    if (read == 0) {
        m_atEnd = true;
    }
    std::memcpy(data, m_buffer.data(), std::size_t(read * frameBytes));
    return read * frameBytes;
}

qint64 SoundStream::writeData(const char* /*data*/, qint64 /*maxSize*/)
{
    return -1;
}
