#pragma once

#include <QLoggingCategory>
#include <QStringView>

/// The watching engine's messages for the developer ("pathwarden.watch"), such as the reports
/// pathwarden-origin lost; warnings and above are on by default.
Q_DECLARE_LOGGING_CATEGORY(lcWatch)

/// Writes "Pathwarden: <text>" and a line feed to standard error in one write: the lines users
/// read and scripts look for (the engine's warnings in the shell's words, the shell's own, the
/// wait for a system tray). Written directly rather than logged, so that no logging rule or
/// message pattern can hide or reword them.
void sayOnStandardError(QStringView text);
