#pragma once

#include <QString>

/// What the actions tell the user beside the events themselves; the shell says it.
class ActionNotices {
public:
    virtual ~ActionNotices() = default;
    /// Log Event could not append to `logFile` (said once, until a line is written again).
    virtual void logFileUnwritable(const QString& logFile) = 0;
    /// A line reached the log file again after it could not be written.
    virtual void logFileWritable() = 0;
    /// `count` alerts of one delivery of events were skipped at the user's request.
    virtual void alertsSkipped(int count) = 0;
};
