#include "settings/Preferences.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString MonitorAtStartKey = QStringLiteral("MonitorAtStart");
const QString LoginKey = QStringLiteral("Login");

} // namespace

Preferences::Preferences(QString settingsFile)
    : m_settingsFile(std::move(settingsFile))
{
}

void Preferences::load()
{
    // Any item at that path, even a folder, means the settings were written before.
    if (!QFileInfo::exists(m_settingsFile)) {
        m_startAtLogin = 0;
        m_watchAtStart = 0;
        writeInteger(LoginKey, 0);
        writeInteger(MonitorAtStartKey, 0);
        return;
    }
    m_watchAtStart = readInteger(MonitorAtStartKey);
    m_startAtLogin = readInteger(LoginKey);
}

quint8 Preferences::toggleWatchAtStart()
{
    m_watchAtStart = m_watchAtStart ? 0 : 1;
    writeInteger(MonitorAtStartKey, m_watchAtStart);
    return m_watchAtStart;
}

void Preferences::setStartAtLogin(quint8 value)
{
    m_startAtLogin = value;
    writeInteger(LoginKey, value);
}

quint8 Preferences::readInteger(const QString& key) const
{
    const QSettings settings(m_settingsFile, QSettings::IniFormat);
    bool ok = false;
    const qlonglong value = settings.value(key).toLongLong(&ok);
    return ok ? static_cast<quint8>(value & 0xFF) : 0;
}

void Preferences::writeInteger(const QString& key, int value) const
{
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}
