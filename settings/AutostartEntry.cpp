/*
 * Builds and places the desktop entry that starts the program at login. The entry's path is the
 * autostart folder plus a fixed file name, and its Exec value is quoted in two layers. Writing
 * goes through an atomic replace, so an older entry survives a failed write. Removing treats a
 * missing entry as already done.
 */
#include "settings/AutostartEntry.h"

#include "core/SafeFile.h"
#include "platform/Locations.h"
#include "settings/SettingsLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString entryPath(const QString& folder)
{
    // `folder` must end in "/", as `autostartFolderBeside` gives it; no separator is added here.
    return folder + autostartFileName();
}

} // namespace

QString autostartFileName()
{
    return QLatin1String(ApplicationId) + QStringLiteral(".desktop");
}

QString autostartFolderBeside(const QString& settingsFile)
{
    return QFileInfo(settingsFile).path() + QStringLiteral("/autostart/");
}

QString desktopEntryExec(const QString& programPath)
{
    // First the quoting of one argument: inside double quotes, ", `, $ and \ take a backslash.
    QString argument = QStringLiteral("\"");
    // First layer, shell-style quoting: for example /opt/a$b 50% becomes "/opt/a\$b 50%%". The
    // percent sign is doubled so it is not read as a field code.
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            argument += u'\\';
        }
        argument += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    argument += u'"';
    // Then the escapes of every string value, which readers undo before they unquote.
    QString value;
    // Second layer, the string escapes: each backslash from the first layer is doubled, so \$ is
    // written \\$, and newline, tab and CR become their two-character escapes.
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

QByteArray autostartEntryText(const QString& programPath)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Pathwarden\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(desktopEntryExec(programPath));
    return text.toUtf8();
}

bool writeAutostartEntry(const QString& folder, const QString& programPath)
{
    // A path that was not valid UTF-8 cannot be written into the entry faithfully.
    if (programPath.isEmpty() || programPath.contains(QChar::ReplacementCharacter)) {
        qCWarning(lcLogin) << "no usable program path for the autostart entry:" << programPath;
        return false;
    }
    if (!createPrivateFolder(folder)) {
        qCWarning(lcLogin) << "cannot create the autostart folder" << folder;
        return false;
    }
    if (!writeFileAtomically(entryPath(folder), autostartEntryText(programPath))) {
        qCWarning(lcLogin) << "cannot write" << entryPath(folder);
        return false;
    }
    return true;
}

bool removeAutostartEntry(const QString& folder)
{
    const QFileInfo entry(entryPath(folder));
    // A dangling symbolic link does not count as existing, yet it still holds the entry's name, so
    // it is deleted as well.
    if (!entry.exists() && !entry.isSymLink()) {
        return true;
    }
    QFile file(entry.filePath());
    if (!file.remove()) {
        qCWarning(lcLogin) << "cannot delete" << entry.filePath() << file.errorString();
        return false;
    }
    return true;
}
