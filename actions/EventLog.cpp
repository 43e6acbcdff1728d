/*
 * Wraps appendToLogFile with a failing flag, so the notices hear only a change between writable
 * and unwritable, not every line. logFileUnwritableText gives the user's wording for the failure.
 */
#include "actions/EventLog.h"

#include "actions/ActionNotices.h"
#include "actions/EventLogFile.h"
#include "core/EventLine.h"

EventLog::EventLog(QString logFile, ActionNotices& notices)
    : m_logFile(std::move(logFile))
    , m_notices(notices)
{
}

void EventLog::append(const QString& line)
{
    const bool written = appendToLogFile(m_logFile, line);
    // Nothing has changed: a write succeeded while not failing, or failed while already failing.
    if (written == !m_failing) {
        return;
    }
    m_failing = !written;
    if (m_failing) {
        m_notices.logFileUnwritable(m_logFile);
    } else {
        m_notices.logFileWritable();
    }
}

QString logFileUnwritableText(const QString& logFile)
{
    return QStringLiteral("Log Event cannot write to %1: events are not logged until it can.")
        .arg(printablePath(logFile));
}
