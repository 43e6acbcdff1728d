#pragma once

#include <QString>
#include <QtGlobal>

class Preferences;

/// Flips "Start at Login": on writes the autostart entry for `programPath` into
/// `autostartFolder`, off deletes it. The setting and its `Login` key change in every case;
/// failures are only logged. Answers the new value.
quint8 toggleStartAtLogin(Preferences& preferences, const QString& autostartFolder, const QString& programPath);
