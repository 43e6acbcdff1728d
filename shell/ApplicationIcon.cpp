/*
 * Builds the program's icon from the 48x48 and 256x256 files under the icons tree next to the
 * resources folder, else from the theme.
 */
#include "shell/ApplicationIcon.h"

#include "platform/Locations.h"

#include <QFileInfo>

QIcon loadApplicationIcon(const QString& resourcesFolder)
{
    QIcon icon;
    for (const char* size : {"48x48", "256x256"}) {
        // The folder is joined without a separator, so it must end in a slash.
        const QString file = resourcesFolder + QStringLiteral("../icons/hicolor/") + QLatin1String(size) +
                             QStringLiteral("/apps/") + QLatin1String(ApplicationId) + QStringLiteral(".png");
        if (QFileInfo(file).isFile()) {
            icon.addFile(file);
        }
    }
    return icon.isNull() ? QIcon::fromTheme(QString::fromLatin1(ApplicationId)) : icon;
}
