#include "actions/AlertText.h"

#include "core/EventLine.h"

namespace {

QString alertMessage(const QString& options)
{
    return options.isEmpty() ? QStringLiteral("File event was triggered:") : options;
}

} // namespace

QString alertTitle()
{
    return QStringLiteral("Pathwarden Alert!");
}

QString alertText(const QString& options, const QString& path)
{
    return alertMessage(options) + QStringLiteral("\n\r") + printablePath(path) + QStringLiteral("\n");
}

QString alertLine(const QString& options, const QString& path)
{
    // The rule's words are the user's own, and may hold line ends of a hand-edited file.
    return alertTitle() + u' ' + printablePath(alertMessage(options)) + u' ' + printablePath(path);
}

QString alertNotificationText(const QString& options, const QString& path)
{
    return printablePath(alertMessage(options)) + u'\n' + printablePath(path);
}
