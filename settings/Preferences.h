#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

/// The two on/off settings kept between runs: start watching at launch (`MonitorAtStart`) and
/// start at login (`Login`), stored as integers in an INI file. Every change is written at once,
/// the whole file, so a full disk keeps the old one; anything but a regular file at its place
/// reads as unreadable (both 0).
class Preferences {
public:
    explicit Preferences(QString settingsFile);

    /// Reads both settings; on the first run (no settings file yet) writes both as 0 instead.
    void load();

    /// Nonzero: start watching right after start-up. The low 8 bits of the stored integer.
    quint8 watchAtStart() const { return m_watchAtStart; }
    /// Nonzero: the user turned "Start at Login" on.
    quint8 startAtLogin() const { return m_startAtLogin; }

    /// Flips "Watch at Start" and stores it; answers the new value. Watching itself is not touched.
    quint8 toggleWatchAtStart();

    /// Sets "Start at Login" and stores it.
    void setStartAtLogin(quint8 value);

private:
    quint8 readInteger(const QString& key) const;
    /// Both settings as QSettings' INI layout.
    QByteArray iniText() const;
    /// Replaces the settings file with both settings, whole or not at all.
    void save() const;

    const QString m_settingsFile;
    quint8 m_watchAtStart = 0;
    quint8 m_startAtLogin = 0;
};
