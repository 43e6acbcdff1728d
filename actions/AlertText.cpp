#include "actions/AlertText.h"

#include "core/EventLine.h"

namespace {

QString alertMessage(const QString& options)
{
    return options.isEmpty() ? QStringLiteral("File event was triggered:") : options;
}

/// `separator` and the origin line, or nothing when no origin is known.
QString originPart(QChar separator, const QString& originLine)
{
    return originLine.isEmpty() ? QString() : separator + originLine;
}

} // namespace

QString alertTitle()
{
    return QStringLiteral("Pathwarden Alert!");
}

QString alertText(const QString& options, const QString& path, const QString& originLine)
{
    const QString text = alertMessage(options) + QStringLiteral("\n\r") + printablePath(path) + u'\n';
    return originLine.isEmpty() ? text : text + originLine + u'\n';
}

QString alertLine(const QString& options, const QString& path, const QString& originLine)
{
    // The rule's words are the user's own, and may hold line ends of a hand-edited file.
    return alertTitle() + u' ' + printablePath(alertMessage(options)) + u' ' + printablePath(path) +
           originPart(u' ', originLine);
}

QString alertNotificationText(const QString& options, const QString& path, const QString& originLine)
{
    return printablePath(alertMessage(options)) + u'\n' + printablePath(path) + originPart(u'\n', originLine);
}
