#pragma once

#include <QIODevice>

#include <memory>
#include <vector>

class SoundFile;

/// A sound file decoded on demand as 16-bit PCM, for an audio sink to pull from; long files
/// are never held in memory whole.
class SoundStream final : public QIODevice {
    Q_OBJECT
public:
    explicit SoundStream(std::unique_ptr<SoundFile> file);
    ~SoundStream() override;

    const SoundFile& file() const { return *m_file; }
    /// Starts again from the first frame; false when the file cannot seek.
    bool rewind();

    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_atEnd; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    std::unique_ptr<SoundFile> m_file;
    std::vector<qint16> m_buffer;
    bool m_atEnd = false;
};
