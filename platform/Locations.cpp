/*
 * Works out where the program's files live on Linux from HOME, the password database, XDG
 * variables and Qt's standard paths, and gives fixed macOS values for tests. It also fills in HOME
 * and creates folders with owner-only access. `Locations::linux` relies on `homeFolderOfThisUser`
 * and `withTrailingSlash`, so every folder it derives from the home ends in "/".
 */
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// An empty path stays empty, so a folder the system does not know never turns into "/".
QString withTrailingSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(u'/')) {
        path += u'/';
    }
    return path;
}

// `homeFolder` must end in "/". For example, XDG_DATA_HOME="/data/x" gives "/data/x/", while
// "rel/x" or an unset variable gives homeFolder + ".local/share/".
QString xdgFolder(const char* variable, const QString& homeFolder, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG base directory rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return withTrailingSlash(value);
    }
    return homeFolder + fallback;
}

} // namespace

QString homeFolderOfThisUser()
{
    // Without HOME (a service, `env -i`) Qt would take "/", where every save fails: the password
    // database knows the user's home.
    const QString fromEnvironment = qEnvironmentVariable("HOME");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // An entry too large for this buffer makes the call fail, and the result is then the root
    // folder.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An empty home field also falls through to the root folder.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir != '\0') {
        return QFile::decodeName(found->pw_dir);
    }
    return QDir::rootPath();
}

void fillInHomeVariable()
{
    // A HOME that is already set and non-empty is never overwritten.
    if (qEnvironmentVariableIsEmpty("HOME")) {
        qputenv("HOME", QFile::encodeName(homeFolderOfThisUser()));
    }
}

namespace {

QString standardFolder(QStandardPaths::StandardLocation location)
{
    return withTrailingSlash(QStandardPaths::writableLocation(location));
}

QString resourcesFolderBesideExecutable()
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    if (executableFolder.isEmpty()) {
        return {};
    }
    // For example, an executable in "/usr/bin" gives "/usr/share/pathwarden/", because cleanPath
    // resolves the "..".
    return withTrailingSlash(QDir::cleanPath(executableFolder + QStringLiteral("/../share/pathwarden")));
}

} // namespace

Locations Locations::linux()
{
    Locations locations;
    locations.homeFolder = withTrailingSlash(homeFolderOfThisUser());
    locations.dataFolder = xdgFolder("XDG_DATA_HOME", locations.homeFolder, QStringLiteral(".local/share/"));
    const QString configFolder = xdgFolder("XDG_CONFIG_HOME", locations.homeFolder, QStringLiteral(".config/"));
    // The settings file sits directly in the config folder and is named after the application id
    // with ".conf".
    locations.settingsFile = configFolder + QLatin1String(ApplicationId) + QStringLiteral(".conf");
    locations.usersRoot = QStringLiteral("/home/");
    locations.volumesRoot = QStringLiteral("/media/");
    locations.browserExtensions = QStringLiteral("*/.mozilla/firefox/*/extensions/*");
    locations.downloadsFolder = standardFolder(QStandardPaths::DownloadLocation);
    locations.documentsFolder = standardFolder(QStandardPaths::DocumentsLocation);
    locations.resourcesFolder = resourcesFolderBesideExecutable();
    // Set but empty, it turns the helper off.
    locations.originSocket = qEnvironmentVariableIsSet("PATHWARDEN_ORIGIN_SOCKET")
                                 ? qEnvironmentVariable("PATHWARDEN_ORIGIN_SOCKET")
                                 : QStringLiteral("/run/pathwarden-origin.socket");
    // Filled by position in the order of `DefaultRuleTexts`: three autostart texts, three
    // system-service texts, the user-data pattern, extensions and sound, then the document and
    // download extensions.
    locations.defaultRules = {
        QStringLiteral("/home/*/.config/autostart/*.desktop"),
        QStringLiteral(".desktop"),
        QStringLiteral("Autostart entry created!"),
        QStringLiteral("/etc/systemd/system/*.service"),
        QStringLiteral(".service"),
        QStringLiteral("System service created!"),
        QStringLiteral("/home/*/.local/share/*"),
        QStringLiteral(".sh,.py,.desktop,.deb"),
        locations.resourcesFolder + QStringLiteral("alert.aiff"),
        QStringLiteral(".png,.pdf,.odt,.docx"),
        QStringLiteral(".deb,.appimage,.zip,.sh,.rpm"),
    };
    return locations;
}

// Every value is a constant; nothing is read from the system.
Locations Locations::macos()
{
    Locations locations;
    locations.homeFolder = QStringLiteral("/Users/ann/");
    locations.dataFolder = QStringLiteral("/Users/ann/Library/Application Support/");
    locations.settingsFile =
        QStringLiteral("/Users/ann/Library/Preferences/") + QLatin1String(ApplicationId) + QStringLiteral(".plist");
    locations.usersRoot = QStringLiteral("/Users/");
    locations.volumesRoot = QStringLiteral("/Volumes/");
    locations.browserExtensions = QStringLiteral("*/Library/Safari/Extensions/*");
    locations.downloadsFolder = QStringLiteral("/Users/ann/Downloads/");
    locations.documentsFolder = QStringLiteral("/Users/ann/Documents/");
    locations.resourcesFolder = QStringLiteral("/Applications/Pathwarden.app/Contents/Resources/");
    // Same positional order as in `linux`.
    locations.defaultRules = {
        QStringLiteral("/Users/*/Library/LaunchAgents/*.plist"),
        QStringLiteral(".plist"),
        QStringLiteral("LaunchAgent created!"),
        QStringLiteral("/Library/LaunchDaemons/*.plist"),
        QStringLiteral(".plist"),
        QStringLiteral("LaunchDaemon created!"),
        QStringLiteral("/Users/*/Library/Application Support/*"),
        QStringLiteral(".sh,.py,.app,.pkg"),
        QStringLiteral("/System/Library/Sounds/Sosumi.aiff"),
        QStringLiteral(".png,.pdf,.pages,.docx"),
        QStringLiteral(".pkg,.app,.zip,.sh,.dmg"),
    };
    return locations;
}

// The folder must be absolute, because its levels are rebuilt from "/". For "/a/b/c" the loop
// checks "/a", then "/a/b", then "/a/b/c". Only levels it creates get mode 0700; existing ones
// keep theirs.
bool createPrivateFolder(const QString& folder)
{
    // Each missing level is created private, as the XDG base directory rules ask.
    const QStringList levels = QDir::cleanPath(folder).split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& level : levels) {
        path += u'/' + level;
        if (QFileInfo(path).isDir()) {
            continue;
        }
        // A level that exists as a non-folder makes mkdir fail, so the function returns false.
        if (!QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            return false;
        }
    }
    // The final check also covers a path with no levels, such as "/".
    return QFileInfo(folder).isDir();
}

bool createDataFolder(const Locations& locations)
{
    // Only the data folder is created here; the folder of the settings file is not.
    return createPrivateFolder(locations.dataFolder);
}
