#include "core/LineReader.h"

#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

/// Length of the well-formed UTF-8 sequence at `bytes[at]`, or 0 when there is none.
qsizetype utf8SequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

/// Splits bytes that may come in pieces into lines: a line ends at LF, CR, CR LF (one end, also
/// when the two come in different pieces) or NUL, and the last line needs no end. A line longer
/// than the limit is dropped as soon as it outgrows it, never held whole.
class LineSplitter {
public:
    using Line = std::function<void(QByteArrayView)>;

    /// `maxLineBytes` -1: no limit. Without `keepEmpty`, empty lines are not handed over.
    LineSplitter(qsizetype maxLineBytes, bool keepEmpty, Line line)
        : m_maxLineBytes(maxLineBytes)
        , m_keepEmpty(keepEmpty)
        , m_line(std::move(line))
    {
    }

    void feed(QByteArrayView bytes)
    {
        qsizetype start = 0;
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            const char byte = bytes[at];
            if (byte != '\n' && byte != '\r' && byte != '\0') {
                continue;
            }
            const bool lfOfCrLf = byte == '\n' && m_afterCr && at == start;
            m_afterCr = byte == '\r';
            if (!lfOfCrLf) {
                append(bytes.sliced(start, at - start));
                endLine();
            }
            start = at + 1;
        }
        if (start < bytes.size()) {
            m_afterCr = false;
            m_pending = true;
            append(bytes.sliced(start));
        }
    }

    /// The input has ended: its last line, if it had no end of its own.
    void finish()
    {
        if (m_pending) {
            endLine();
        }
    }

    bool skippedLongLines() const { return m_skippedAny; }

private:
    void append(QByteArrayView bytes)
    {
        if (m_tooLong) {
            return;
        }
        m_current.append(bytes);
        if (m_maxLineBytes >= 0 && m_current.size() > m_maxLineBytes) {
            m_tooLong = true;
            m_skippedAny = true;
            m_current = QByteArray();
        }
    }

    void endLine()
    {
        if (!m_tooLong && (m_keepEmpty || !m_current.isEmpty())) {
            m_line(m_current);
        }
        m_current.clear();
        m_tooLong = false;
        m_pending = false;
    }

    const qsizetype m_maxLineBytes;
    const bool m_keepEmpty;
    const Line m_line;
    QByteArray m_current;
    bool m_tooLong = false;
    bool m_skippedAny = false;
    bool m_afterCr = false;
    /// Bytes of a line that has no end yet.
    bool m_pending = false;
};

} // namespace

bool isWellFormedUtf8(QByteArrayView bytes)
{
    qsizetype at = 0;
    qsizetype length = 0;
    while (at < bytes.size() && (length = utf8SequenceLength(bytes, at)) > 0) {
        at += length;
    }
    return at == bytes.size();
}

QString decodeUtf8Leniently(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Runs of well-formed bytes are decoded in one step; only bad bytes are handled singly.
        qsizetype end = at;
        qsizetype length = 0;
        while (end < bytes.size() && (length = utf8SequenceLength(bytes, end)) > 0) {
            end += length;
        }
        QByteArrayView run = bytes.sliced(at, end - at);
        // QString::fromUtf8 drops a leading byte-order mark, but here it is text like any other.
        while (run.startsWith("\xef\xbb\xbf")) {
            text += QChar(0xFEFF);
            run = run.sliced(3);
        }
        text += QString::fromUtf8(run);
        if (end < bytes.size()) {
            text += u'?';
            ++end;
        }
        at = end;
    }
    return text;
}

QStringList readLines(QByteArrayView contents)
{
    QStringList lines;
    LineSplitter splitter(-1, true, [&lines](QByteArrayView line) { lines.append(decodeUtf8Leniently(line)); });
    splitter.feed(contents);
    splitter.finish();
    return lines;
}

LinesRead readLinesOfFile(const QString& path, qsizetype maxLineBytes, const std::function<void(QString)>& line)
{
    // O_NONBLOCK: opening a pipe would otherwise wait for a writer. It changes nothing for the
    // regular files that are read.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return LinesRead::Missing;
        }
        // Something is there; whether it is the user's file decides what may happen to it.
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode)
                   ? LinesRead::Unreadable
                   : LinesRead::NotAFile;
    }
    if (::fstat(fd.get(), &status) != 0) {
        return LinesRead::Unreadable;
    }
    if (!S_ISREG(status.st_mode)) {
        return LinesRead::NotAFile;
    }
    // Empty lines hold nothing for either list; a file of NUL bytes is a billion of them.
    LineSplitter splitter(maxLineBytes, false, [&line](QByteArrayView bytes) { line(decodeUtf8Leniently(bytes)); });
    std::vector<char> block(64 * 1024);
    for (;;) {
        const ssize_t length = ::read(fd.get(), block.data(), block.size());
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length < 0) {
            return LinesRead::Unreadable;
        }
        if (length == 0) {
            break;
        }
        splitter.feed(QByteArrayView(block.data(), length));
    }
    splitter.finish();
    return splitter.skippedLongLines() ? LinesRead::SkippedLongLines : LinesRead::Read;
}
