#include "shell/ApplicationIcon.h"

#include <QFileInfo>

namespace {

const QString IconName = QStringLiteral("com.qelvo.Pathwarden");

} // namespace

QIcon loadApplicationIcon(const QString& resourcesFolder)
{
    QIcon icon;
    for (const char* size : {"48x48", "256x256"}) {
        const QString file = resourcesFolder + QStringLiteral("../icons/hicolor/") + QLatin1String(size) +
                             QStringLiteral("/apps/") + IconName + QStringLiteral(".png");
        if (QFileInfo(file).isFile()) {
            icon.addFile(file);
        }
    }
    return icon.isNull() ? QIcon::fromTheme(IconName) : icon;
}
