/*
 * Sends the service's own messages to the journal through `say` and `warn`, and copies each to
 * standard error through `print`. Watch warnings and origin states only reach standard error here.
 * Whether standard error gets anything is decided once, at construction.
 */
#include "service/ServiceReports.h"

#include "actions/EventLog.h"
#include "engine/JournalEntries.h"
#include "engine/OriginStateText.h"
#include "engine/WarningKeyword.h"
#include "engine/WatchWarningText.h"
#include "watch/WatchLog.h"

ServiceReports::ServiceReports(Journal& journal)
    : m_journal(journal)
    , m_printOnStandardError(!standardErrorIsJournal())
{
}

void ServiceReports::say(JournalPriority priority, const QString& text)
{
    // The text becomes the entry's MESSAGE field, encoded as UTF-8.
    m_journal.send(priority, {"MESSAGE=" + text.toUtf8()});
    print(text);
}

void ServiceReports::warn(const char* keyword, const QString& text)
{
    journalWarning(m_journal, keyword, text);
    print(text);
}

void ServiceReports::logFileUnwritable(const QString& logFile)
{
    warn(WarningKeyword::LogFileUnwritable, logFileUnwritableText(logFile));
}

void ServiceReports::logFileWritable()
{
    say(JournalPriority::Info, QStringLiteral("Log Event writes to the log file again."));
}

void ServiceReports::showWarning(const WatchWarning& warning)
{
    print(watchWarningText(warning));
}

void ServiceReports::showOriginState(const OriginState& state)
{
    print(originStateText(state));
}

void ServiceReports::print(const QString& text) const
{
    if (m_printOnStandardError) {
        sayOnStandardError(text);
    }
}
