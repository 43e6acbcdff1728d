#include "actions/AudioDuration.h"

#include "actions/SoundFile.h"

double audioDurationSeconds(const QString& path)
{
    const std::unique_ptr<SoundFile> file = SoundFile::open(path);
    if (!file) {
        return 0.0;
    }
    return static_cast<double>(file->frames()) / file->sampleRate();
}

qint64 audioDurationWholeSeconds(const QString& path)
{
    const std::unique_ptr<SoundFile> file = SoundFile::open(path);
    if (!file) {
        return 0;
    }
    return file->frames() / file->sampleRate();
}
