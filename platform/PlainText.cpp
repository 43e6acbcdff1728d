#include "platform/PlainText.h"

QString plainTextToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    // Escaped into markup that shows every character as it is, spaces and line breaks included.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

namespace {

/// Runs of up to this many characters are words, which wrap whole at the spaces around them.
constexpr qsizetype LongestWord = 24;

/// The length of the run of characters without a space that begins at `from`.
qsizetype runLength(const QString& text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && !text[end].isSpace()) {
        ++end;
    }
    return end - from;
}

} // namespace

QString breakableAnywhere(const QString& text)
{
    constexpr QChar ZeroWidthSpace(0x200B);
    QString breakable;
    breakable.reserve(text.size() * 2);
    qsizetype runEnd = 0;
    bool longRun = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (i >= runEnd && !c.isSpace()) {
            runEnd = i + runLength(text, i);
            longRun = runEnd - i > LongestWord;
        }
        breakable += c;
        // Never between the halves of a surrogate pair, nor where a space already breaks.
        const bool pairContinues = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (longRun && !pairContinues && !c.isSpace() && i + 1 < runEnd) {
            breakable += ZeroWidthSpace;
        }
    }
    return breakable;
}
