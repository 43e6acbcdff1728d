#pragma once

#include <QString>
#include <QStringList>

/// The application's id: the name of its desktop entry and icon, and what the settings file and
/// the autostart entry are named after. cmake/Packaging.cmake (which installs the desktop entry
/// and the icons under it) and scripts/verify-deb.sh read it from this line, so it stays one line.
inline constexpr char ApplicationId[] = "com.qelvo.Pathwarden";

/// The texts that the six default rules take from the platform: what a persistence trick
/// looks like there, which files count as scripts, documents and downloads.
struct DefaultRuleTexts {
    /// A program set to start at the user's login (a LaunchAgent on macOS).
    QString autostartPattern;
    QString autostartExtensions;
    QString autostartMessage;
    /// A service the system starts (a LaunchDaemon on macOS).
    QString systemServicePattern;
    QString systemServiceExtensions;
    QString systemServiceMessage;
    QString userDataPattern;
    QString userDataExtensions;
    QString userDataSound;
    QString documentExtensions;
    QString downloadExtensions;
};

/// Where things are on one platform. The core never asks the system: it receives this value.
/// Folder paths end in "/" (Downloads and Documents are empty when the system names none).
struct Locations {
    QString dataFolder;
    QString homeFolder;
    QString settingsFile;
    QString usersRoot;
    QString volumesRoot;
    /// Where the platform's browser keeps its extensions, below a user's home (a preset pattern).
    QString browserExtensions;
    QString downloadsFolder;
    QString documentsFolder;
    QString resourcesFolder;
    /// The socket of pathwarden-origin, which names the process behind each change: the
    /// environment's PATHWARDEN_ORIGIN_SOCKET, else the system's. Empty: no helper is asked.
    QString originSocket;
    DefaultRuleTexts defaultRules;

    QString rulesFile() const { return dataFolder + QStringLiteral("Pathwarden_rules.dat"); }
    QString watchPathsFile() const { return dataFolder + QStringLiteral("Pathwarden_paths.txt"); }
    QString logFile() const { return homeFolder + QStringLiteral("pathwarden_log.txt"); }

    /// The locations of this Linux session, read from the environment and XDG user dirs.
    static Locations linux();
    /// Fixed locations of a macOS home for the user "ann": tests check the presets, the default
    /// rules and the path handling against them, whatever machine they run on.
    static Locations macos();
};

/// The user's home folder: `$HOME`, or the password database's entry for the user when HOME is
/// unset or empty (a service, `env -i`), "/" only when neither knows one.
QString homeFolderOfThisUser();

/// Sets HOME from the password database when it is unset or empty, so that Qt's own folders and
/// the applications Launch App starts agree with `Locations::linux()`. Call before anything else.
void fillInHomeVariable();

/// Creates an absolute folder when it is missing, each missing level with mode 0700. False on failure.
bool createPrivateFolder(const QString& folder);

/// Creates the data folder (mode 0700, parents too) when it is missing. False on failure.
bool createDataFolder(const Locations& locations);
