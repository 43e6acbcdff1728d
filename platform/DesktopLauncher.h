#pragma once

#include <QString>
#include <QUrl>

/// How launching a desktop entry went.
enum class EntryLaunch {
    Launched,   ///< its program was started
    NotAnEntry, ///< not a valid application entry: unreadable, no Exec, TryExec not found, Hidden, ...
    Failed,     ///< a valid entry whose program could not be started (logged, not shown)
};

/// Opens files, folders and web pages with the desktop's default handlers, and starts
/// applications.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;
    /// Asks the desktop to open the URL; false when no handler took it.
    virtual bool openUrl(const QUrl& url) = 0;
    /// Launches the application that the desktop entry file at `path` describes, handing it no
    /// files or URIs.
    virtual EntryLaunch launchDesktopEntry(const QString& path) = 0;
    /// Starts the program at `path` directly, with no arguments and no shell; false (and logged)
    /// when it could not be started.
    virtual bool startProgram(const QString& path) = 0;
};

/// Opens through `QDesktopServices` (xdg-open or the portal), launches desktop entries through
/// GIO and starts programs with `QProcess`.
class SystemDesktopLauncher final : public DesktopLauncher {
public:
    bool openUrl(const QUrl& url) override;
    EntryLaunch launchDesktopEntry(const QString& path) override;
    bool startProgram(const QString& path) override;
};
