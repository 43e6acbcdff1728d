#include "platform/DesktopLauncher.h"

#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>

#include <gio/gdesktopappinfo.h>

namespace {

Q_LOGGING_CATEGORY(lcLaunch, "pathwarden.launch")

/// Whether GIO's entry is one that may be launched: not hidden (which means deleted by the
/// user), and with an Exec line unless it is started over D-Bus, as the Desktop Entry rules
/// require. GIO itself has checked Type, TryExec and the Exec program.
bool isLaunchable(GDesktopAppInfo* entry)
{
    if (g_desktop_app_info_get_is_hidden(entry)) {
        return false;
    }
    return g_app_info_get_commandline(G_APP_INFO(entry)) != nullptr ||
           g_desktop_app_info_get_boolean(entry, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE);
}

} // namespace

bool SystemDesktopLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

EntryLaunch SystemDesktopLauncher::launchDesktopEntry(const QString& path)
{
    // GIO runs the Exec line itself: no shell, with Path, Terminal and the field codes as the
    // Desktop Entry rules say.
    g_autoptr(GDesktopAppInfo) entry = g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData());
    if (!entry || !isLaunchable(entry)) {
        return EntryLaunch::NotAnEntry;
    }
    g_autoptr(GError) error = nullptr;
    // No files or URIs, so field codes such as %f and %U expand to nothing.
    if (!g_app_info_launch(G_APP_INFO(entry), nullptr, nullptr, &error)) {
        qCWarning(lcLaunch) << "cannot launch" << path << "-" << error->message;
        return EntryLaunch::Failed;
    }
    return EntryLaunch::Launched;
}

bool SystemDesktopLauncher::startProgram(const QString& path)
{
    QProcess process;
    process.setProgram(path);
    if (!process.startDetached()) {
        qCWarning(lcLaunch) << "cannot start" << path << "-" << process.errorString();
        return false;
    }
    return true;
}
