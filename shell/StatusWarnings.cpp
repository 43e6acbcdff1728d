#include "shell/StatusWarnings.h"

#include "core/EventLine.h"
#include "watch/WatchLog.h"

#include <algorithm>

void StatusWarnings::raise(Source source, const QString& text)
{
    qCWarning(lcWatch, "%s", qPrintable(text));
    std::erase_if(m_standing, [source](const Standing& standing) { return standing.source == source; });
    m_standing.push_back({source, text});
    emit changed();
}

void StatusWarnings::clear(Source source)
{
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
    raise(Source::LogFile, QStringLiteral("Log Event cannot write to %1: events are not logged until it can.")
                               .arg(printablePath(logFile)));
}

void StatusWarnings::logFileWritable()
{
    clear(Source::LogFile);
}

void StatusWarnings::alertsSkipped(int count)
{
    raise(Source::SkippedAlerts,
          count == 1 ? QStringLiteral("1 alert was skipped; its event was listed and logged as the other rules say.")
                     : QStringLiteral("%1 alerts were skipped; their events were listed and logged as the other rules "
                                      "say.")
                           .arg(count));
}
