#include "core/LineReader.h"

#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

} // namespace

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
    qsizetype start = 0;
    qsizetype at = 0;
    while (at < contents.size()) {
        const char byte = contents[at];
        if (byte == '\n' || byte == '\r' || byte == '\0') {
            lines.append(decodeUtf8Leniently(contents.sliced(start, at - start)));
            if (byte == '\r' && at + 1 < contents.size() && contents[at + 1] == '\n') {
                ++at;
            }
            start = at + 1;
        }
        ++at;
    }
    if (start < contents.size()) {
        lines.append(decodeUtf8Leniently(contents.sliced(start)));
    }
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
    QByteArray current;
    bool tooLong = false;
    bool skippedAny = false;
    bool afterCr = false;
    const auto endLine = [&] {
        if (!tooLong && !current.isEmpty()) {
            line(decodeUtf8Leniently(current));
        }
        current.clear();
        tooLong = false;
    };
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
        const char* const bytes = block.data();
        ssize_t start = 0;
        for (ssize_t at = 0; at < length; ++at) {
            const char byte = bytes[at];
            if (byte != '\n' && byte != '\r' && byte != '\0') {
                continue;
            }
            // The LF of a CR LF ends nothing more.
            const bool lfOfCrLf = byte == '\n' && afterCr && at == start && current.isEmpty();
            afterCr = byte == '\r';
            if (!lfOfCrLf) {
                if (!tooLong) {
                    current.append(bytes + start, at - start);
                }
                tooLong = tooLong || current.size() > maxLineBytes;
                skippedAny = skippedAny || tooLong;
                endLine();
            }
            start = at + 1;
        }
        if (start < length) {
            afterCr = false;
            // A line that outgrows the limit is dropped at once, not held until its end.
            if (!tooLong) {
                current.append(bytes + start, length - start);
                if (current.size() > maxLineBytes) {
                    tooLong = true;
                    skippedAny = true;
                    current = QByteArray();
                }
            }
        }
    }
    endLine();
    return skippedAny ? LinesRead::SkippedLongLines : LinesRead::Read;
}
