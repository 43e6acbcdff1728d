/*
 * Hands a web address to the desktop launcher only when it parses strictly as a URL.
 */
#include "shell/WebPage.h"

#include "platform/DesktopLauncher.h"

#include <QUrl>

void openWebPage(DesktopLauncher& launcher, const char* address)
{
    const QUrl page(QString::fromLatin1(address), QUrl::StrictMode);
    if (page.isValid()) {
        launcher.openUrl(page);
    }
}
