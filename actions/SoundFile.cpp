#include "actions/SoundFile.h"

#include <QFile>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<SoundFile> SoundFile::open(const QString& path)
{
    if (path.isEmpty()) {
        return nullptr;
    }
    // Non-blocking open and a check of the opened item itself: a pipe or device at the path
    // must not block the main thread, even if it replaced a file after an earlier check.
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid()) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        ::fcntl(fd.get(), F_SETFL, 0) != 0) {
        return nullptr;
    }
    SF_INFO info{};
    // libsndfile leaves the descriptor to us (SF_FALSE), so it is closed exactly once.
    SNDFILE* file = sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE);
    if (!file) {
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        return nullptr;
    }
    return std::make_unique<SoundFile>(Opened{std::move(fd), file}, info.channels, info.samplerate, info.frames);
}

SoundFile::SoundFile(Opened opened, int channels, int sampleRate, qint64 frames)
    : m_fd(std::move(opened.fd))
    , m_file(opened.file)
    , m_channels(channels)
    , m_sampleRate(sampleRate)
    , m_frames(frames)
{
}

SoundFile::~SoundFile()
{
    sf_close(m_file); // the descriptor closes after this, once libsndfile has let go of it
}

qint64 SoundFile::readFrames(qint16* buffer, qint64 frames)
{
    const sf_count_t read = sf_readf_short(m_file, buffer, frames);
    return read > 0 ? read : 0;
}

bool SoundFile::rewind()
{
    return sf_seek(m_file, 0, SEEK_SET) == 0;
}
