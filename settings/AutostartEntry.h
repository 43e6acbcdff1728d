#pragma once

#include <QByteArray>
#include <QString>

/// The name of the program's autostart entry: the application id and ".desktop".
QString autostartFileName();

/// The autostart folder of the configuration folder that holds `settingsFile`
/// ($XDG_CONFIG_HOME/autostart/), ending in "/".
QString autostartFolderBeside(const QString& settingsFile);

/// The `Exec=` value that runs `programPath` without arguments: the path quoted and escaped as
/// desktop entries require, so spaces, quotes, "$", "\" and "%" reach the program unchanged.
QString desktopEntryExec(const QString& programPath);

/// The whole autostart entry (UTF-8, LF line ends) that starts `programPath` at login.
QByteArray autostartEntryText(const QString& programPath);

/// Writes the autostart entry into `folder`, creating missing folders private (0700) and
/// replacing an older entry whole. False, with a log line and an older entry untouched, when it
/// could not be written.
bool writeAutostartEntry(const QString& folder, const QString& programPath);

/// Deletes the autostart entry in `folder` when something exists there. False, with a log line,
/// when it exists and could not be deleted.
bool removeAutostartEntry(const QString& folder);
