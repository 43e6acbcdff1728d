#include "platform/DesktopLauncher.h"

#include <QDesktopServices>

bool QtDesktopLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
