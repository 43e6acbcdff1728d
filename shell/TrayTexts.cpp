#include "shell/TrayTexts.h"

QString trayToolTip(bool watching, qsizetype watchPathCount, const QString& latestWarning)
{
    QString text = !watching               ? QStringLiteral("Pathwarden: not watching")
                   : watchPathCount == 1 ? QStringLiteral("Pathwarden: watching 1 watch path")
                                         : QStringLiteral("Pathwarden: watching %1 watch paths").arg(watchPathCount);
    // The first line holds no "<", so a tray shows the whole tip as plain text.
    if (!latestWarning.isEmpty()) {
        text += u'\n' + latestWarning;
    }
    return text;
}
