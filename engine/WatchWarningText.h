#pragma once

#include "watch/WatchWarning.h"

#include <QString>

/// What the user reads of a warning of the watching engine: the status label's tool tip, and the
/// "Pathwarden: ..." line on standard error. One line of plain text; a path in it is printable.
QString watchWarningText(const WatchWarning& warning);

/// The stable keyword of a warning for the journal's PATHWARDEN_WARNING field; the README lists
/// every keyword.
const char* watchWarningKeyword(const WatchWarning& warning);

/// Says `warning` on standard error, as "Pathwarden: <text>".
void logWatchWarning(const WatchWarning& warning);
