#pragma once

#include <QString>

class ActionNotices;

/// Log Event's file, and what its failures tell the notices: that it cannot be written is said
/// once, not per line, and so is that it can be again.
class EventLog {
public:
    /// `logFile` is where lines are appended (`Locations::logFile()`).
    EventLog(QString logFile, ActionNotices& notices);

    /// Appends one event line (see `appendToLogFile`).
    void append(const QString& line);

private:
    const QString m_logFile;
    ActionNotices& m_notices;
    /// Whether the last line could not be written.
    bool m_failing = false;
};

/// What the user reads when Log Event cannot write `logFile`.
QString logFileUnwritableText(const QString& logFile);
