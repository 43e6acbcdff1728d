/*
 * Wraps a SoundFile in a SoundStream and plays it through a QAudioSink on the default output, as
 * 16-bit samples with the file's channel count and rate. The sink exists only between
 * playFromStart and stop. Each play stops the old sink and rewinds the stream first.
 */
#include "actions/Sound.h"

#include "actions/SoundFile.h"
#include "actions/SoundStream.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QLoggingCategory>
#include <QMediaDevices>

#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcSound, "pathwarden.sound", QtInfoMsg)
}

std::unique_ptr<Sound> Sound::load(const QString& path)
{
    std::unique_ptr<SoundFile> file = SoundFile::open(path);
    if (!file) {
        qCDebug(lcSound) << "cannot load sound" << path;
        return nullptr;
    }
    return std::make_unique<Sound>(path, std::make_unique<SoundStream>(std::move(file)));
}

Sound::Sound(QString path, std::unique_ptr<SoundStream> stream)
    : m_path(std::move(path))
    , m_stream(std::move(stream))
{
    m_format.setSampleFormat(QAudioFormat::Int16);
    m_format.setChannelCount(m_stream->file().channels());
    m_format.setSampleRate(m_stream->file().sampleRate());
}

Sound::~Sound()
{
    stop();
}

void Sound::playFromStart()
{
    // Stopping first makes a replay restart rather than overlap; a stream that cannot rewind then
    // plays nothing.
    stop();
    if (!m_stream->rewind()) {
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // Checked before creating the sink, so no sink is left behind for an unusable device.
    if (device.isNull() || !device.isFormatSupported(m_format)) {
        qCDebug(lcSound) << "no audio device for" << m_path;
        return;
    }
    m_sink = std::make_unique<QAudioSink>(device, m_format);
    // Pull mode: the sink reads the decoded frames as it needs them. A device that cannot be
    // opened fails at once (OpenError) and leaves the sink stopped.
    m_sink->start(m_stream.get());
    if (m_sink->error() != QAudio::NoError) {
        qCDebug(lcSound) << "audio sink failed for" << m_path << m_sink->error();
    }
}

void Sound::stop()
{
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
}
