#include "platform/PlainText.h"

QString plainTextToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    // Escaped into markup that shows every character as it is, spaces and line breaks included.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString breakableAnywhere(const QString& text)
{
    constexpr QChar ZeroWidthSpace(0x200B);
    QString breakable;
    breakable.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        breakable += c;
        // Never between the halves of a surrogate pair, nor where a space already breaks.
        const bool pairContinues = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (!pairContinues && !c.isSpace() && i + 1 < text.size() && !text[i + 1].isSpace()) {
            breakable += ZeroWidthSpace;
        }
    }
    return breakable;
}
