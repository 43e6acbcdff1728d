#include "settings/Preferences.h"

#include "core/SafeFile.h"
#include "platform/Locations.h"

#include <QDir>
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
        save();
        return;
    }
    m_watchAtStart = readInteger(MonitorAtStartKey);
    m_startAtLogin = readInteger(LoginKey);
}

quint8 Preferences::toggleWatchAtStart()
{
    m_watchAtStart = m_watchAtStart ? 0 : 1;
    save();
    return m_watchAtStart;
}

void Preferences::setStartAtLogin(quint8 value)
{
    m_startAtLogin = value;
    save();
}

quint8 Preferences::readInteger(const QString& key) const
{
    // QSettings opens the file itself, and opening a pipe would wait for a writer: anything but
    // a regular file reads as unreadable.
    if (!isRegularFile(m_settingsFile)) {
        return 0;
    }
    const QSettings settings(m_settingsFile, QSettings::IniFormat);
    bool ok = false;
    const qlonglong value = settings.value(key).toLongLong(&ok);
    return ok ? static_cast<quint8>(value & 0xFF) : 0;
}

QByteArray Preferences::iniText() const
{
    // The layout QSettings writes for these keys (sorted by name), so the file reads the same.
    return "[General]\n" + LoginKey.toLatin1() + '=' + QByteArray::number(m_startAtLogin) + '\n' +
           MonitorAtStartKey.toLatin1() + '=' + QByteArray::number(m_watchAtStart) + '\n';
}

void Preferences::save() const
{
    // Not through QSettings: it writes with QSaveFile, which on a full disk renames an empty
    // file over the settings. A failure is logged by the writer and changes nothing on disk.
    createPrivateFolder(QFileInfo(m_settingsFile).path());
    writeFileAtomically(m_settingsFile, iniText());
}
