/*
 * Measures a sound file's length in whole seconds from SoundFile's frame count and sample rate.
 */
#include "actions/AudioDuration.h"

#include "actions/SoundFile.h"

qint64 audioDurationWholeSeconds(const QString& path)
{
    const std::unique_ptr<SoundFile> file = SoundFile::open(path);
    if (!file) {
        return 0;
    }
    return file->frames() / file->sampleRate();
}
