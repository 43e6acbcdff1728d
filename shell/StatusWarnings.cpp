/*
 * Keeps at most one standing warning per source, in the order they were raised, so the latest is
 * the last one raised that still stands. The action notices write their warning to the journal and
 * raise it under their own source.
 */
#include "shell/StatusWarnings.h"

#include "actions/EventLog.h"
#include "engine/JournalEntries.h"
#include "engine/WarningKeyword.h"
#include "platform/Journal.h"
#include "watch/WatchLog.h"

#include <algorithm>

StatusWarnings::StatusWarnings(Journal& journal, QObject* parent)
    : QObject(parent)
    , m_journal(journal)
    , m_sayOnStandardError(!standardErrorIsJournal())
{
}

void StatusWarnings::raise(Source source, const QString& text)
{
    if (m_sayOnStandardError) {
        sayOnStandardError(text);
    }
    // Removing the source's old warning before appending moves a re-raised source to the end, so
    // it becomes the latest even if it first stood earlier.
    std::erase_if(m_standing, [source](const Standing& standing) { return standing.source == source; });
    m_standing.push_back({source, text});
    emit changed();
}

void StatusWarnings::clear(Source source)
{
    // changed is emitted only when something was removed, so clearing a source with no standing
    // warning stays silent.
    if (std::erase_if(m_standing, [source](const Standing& standing) { return standing.source == source; }) > 0) {
        emit changed();
    }
}

QString StatusWarnings::latest() const
{
    return m_standing.empty() ? QString() : m_standing.back().text;
}

void StatusWarnings::logFileUnwritable(const QString& logFile)
{
    const QString text = logFileUnwritableText(logFile);
    journalWarning(m_journal, WarningKeyword::LogFileUnwritable, text);
    raise(Source::LogFile, text);
}

void StatusWarnings::logFileWritable()
{
    clear(Source::LogFile);
}

void StatusWarnings::alertsSkipped(int count)
{
    // A count of 1 takes the singular text; any other count, such as 3, gives "3 alerts were
    // skipped; ...".
    const QString text =
        count == 1 ? QStringLiteral("1 alert was skipped; its event was listed and logged as the other rules say.")
                   : QStringLiteral("%1 alerts were skipped; their events were listed and logged as the other rules "
                                    "say.")
                         .arg(count);
    journalWarning(m_journal, WarningKeyword::AlertsSkipped, text);
    raise(Source::SkippedAlerts, text);
}
