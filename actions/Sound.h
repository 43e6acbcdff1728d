#pragma once

#include <QAudioFormat>
#include <QString>

#include <memory>

class QAudioSink;
class SoundStream;

/// One loaded sound (what `loadSound` gives): a decodable file and, while it plays,
/// its audio sink. Destroying it stops it; it must go before the application object does.
class Sound {
public:
    /// `loadSound`: the file as a sound, or null when it cannot be decoded.
    static std::unique_ptr<Sound> load(const QString& path);

    explicit Sound(QString path, std::unique_ptr<SoundStream> stream);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    QString path() const { return m_path; }

    /// `playFromStart`: plays once from the first frame and returns at once. Without an audio
    /// device, or when the device refuses the format, nothing is heard and nothing is reported.
    void playFromStart();
    /// Stops playing and gives the audio device back. A sound that has played to its end keeps
    /// its idle sink until then: stopping at once would cut off what the device still buffers.
    void stop();

private:
    QString m_path;
    std::unique_ptr<SoundStream> m_stream;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSink> m_sink;
};
