#pragma once

#include <QString>

/// Appends the event line and one LF, as UTF-8 without a byte-order mark, to the log file,
/// creating it when missing; opened and closed on each call. The line is appended whole or not
/// at all. False, with nothing written, when the file cannot be opened as a regular file (a
/// folder, a pipe, no permission) or the line does not fit (a full disk).
bool appendToLogFile(const QString& logFile, const QString& eventLine);
