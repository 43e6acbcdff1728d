#include "core/LineReader.h"

#include "core/SafeFile.h"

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

bool readLinesFromFile(const QString& path, QStringList& lines)
{
    const std::optional<QByteArray> contents = readRegularFile(path);
    if (!contents) {
        return false;
    }
    lines = readLines(*contents);
    return true;
}
