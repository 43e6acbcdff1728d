#include "platform/PlainText.h"

QString plainTextToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    // Escaped into markup that shows every character as it is, spaces and line breaks included.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
