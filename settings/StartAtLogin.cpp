/*
 * Flips the login setting, writes or deletes the autostart entry to match, then stores the setting
 * whatever the file step returned.
 */
#include "settings/StartAtLogin.h"

#include "settings/AutostartEntry.h"
#include "settings/Preferences.h"

quint8 toggleStartAtLogin(Preferences& preferences, const QString& autostartFolder, const QString& programPath)
{
    const quint8 startAtLogin = preferences.startAtLogin() ? 0 : 1;
    if (startAtLogin) {
        writeAutostartEntry(autostartFolder, programPath);
    } else {
        removeAutostartEntry(autostartFolder);
    }
    preferences.setStartAtLogin(startAtLogin);
    return startAtLogin;
}
