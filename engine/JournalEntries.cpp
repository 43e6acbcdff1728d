#include "engine/JournalEntries.h"

#include "core/Clock.h"
#include "core/EventLine.h"

namespace {

QByteArray field(const char* name, const QByteArray& value)
{
    return QByteArray(name) + '=' + value;
}

QByteArray field(const char* name, const QString& value)
{
    return field(name, value.toUtf8());
}

} // namespace

JournalFields matchEntry(const RuleMatch& match, const FileEvent& event)
{
    return matchEntry(match, event, eventLine(localClockSecondsOf(event.time), event.kind, event.path));
}

JournalFields matchEntry(const RuleMatch& match, const FileEvent& event, const QString& message)
{
    return {
        field("MESSAGE", message),
        field("PATHWARDEN_KIND", eventKindName(event.kind)),
        field("PATHWARDEN_PATH", event.pathBytes),
        field("PATHWARDEN_RULE", QByteArray::number(match.number)),
        field("PATHWARDEN_PATTERN", match.rule.filePattern),
        field("PATHWARDEN_ACTION", match.rule.action),
    };
}

JournalFields warningEntry(const char* keyword, const QString& text)
{
    return {field("MESSAGE", text), field("PATHWARDEN_WARNING", QByteArray(keyword))};
}

void journalWarning(Journal& journal, const char* keyword, const QString& text)
{
    journal.send(JournalPriority::Warning, warningEntry(keyword, text));
}

void MatchJournal::ruleMatched(const RuleMatch& match, const FileEvent& event)
{
    m_journal.send(JournalPriority::Notice, matchEntry(match, event));
}
