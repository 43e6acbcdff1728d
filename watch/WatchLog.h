#pragma once

#include <QLoggingCategory>
#include <QStringView>

/// The watching engine's messages for the developer ("pathwarden.watch"), such as the reports
/// pathwarden-origin lost; warnings and above are on by default.
Q_DECLARE_LOGGING_CATEGORY(lcWatch)

/// The lines users read on standard error and scripts look for ("pathwarden.user"): the engine's
/// warnings in the shell's words, the shell's own, the service's reports, the wait for a system
/// tray. The program's message handler writes them as "Pathwarden: <text>".
Q_DECLARE_LOGGING_CATEGORY(lcUserLines)

/// Says `text` to the user: a warning in `lcUserLines`.
void sayOnStandardError(QStringView text);

/// Installs the message handler of a program that says lines to the user: a message of
/// `lcUserLines` is written as "Pathwarden: <text>", every other as Qt's message pattern formats
/// it. Each is one write, so that lines from the engine's thread and the main thread never mix.
void installUserLineFormat();
