#pragma once

#include <QUrl>

/// Opens files, folders and web pages with the desktop's default handlers.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    /// Asks the desktop to open the URL; false when no handler took it.
    virtual bool openUrl(const QUrl& url) = 0;
};

/// Opens through `QDesktopServices` (xdg-open or the portal).
class QtDesktopLauncher final : public DesktopLauncher {
public:
    bool openUrl(const QUrl& url) override;
};
