#pragma once

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

/// The value of `key` in the INI file at `path` as QSettings reads it, read afresh. QSettings
/// keeps the files it has read in a cache for the whole process and trusts it while a file's size
/// and modification time (in milliseconds) stay the same, which a quick rewrite can match.
inline QVariant storedSetting(const QString& path, const QString& key)
{
    const QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("settings.conf"));
    if (!QFile::copy(path, copy)) {
        return {};
    }
    return QSettings(copy, QSettings::IniFormat).value(key);
}
