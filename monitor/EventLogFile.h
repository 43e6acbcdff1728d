#pragma once

#include <QString>

/// Appends the event line and one LF, as UTF-8 without a byte-order mark, to the log file,
/// creating it when missing; opened and closed on each call. False, with nothing written,
/// when the file cannot be opened as a regular file (a folder, a pipe, no permission).
bool appendToLogFile(const QString& logFile, const QString& eventLine);
