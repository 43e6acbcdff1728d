#include "engine/JournalEntries.h"

#include "core/Clock.h"
#include "core/EventLine.h"
#include "core/OriginText.h"

#include <optional>

namespace {

QByteArray field(const char* name, const QByteArray& value)
{
    return QByteArray(name) + '=' + value;
}

QByteArray field(const char* name, const QString& value)
{
    return field(name, value.toUtf8());
}

template <typename Number> QByteArray field(const char* name, const std::optional<Number>& value)
{
    return field(name, value ? QByteArray::number(*value) : QByteArray());
}

/// Four fields per origin, in the order of the origins, an unknown value written empty: journald
/// keeps a repeated field's values in order, so the n-th values of the four belong together.
void appendOriginFields(JournalFields& fields, const EventOrigins& origins)
{
    for (const EventOrigin& origin : origins) {
        fields.append(field("PATHWARDEN_PID", origin.pid));
        fields.append(field("PATHWARDEN_EXE", origin.executable));
        fields.append(field("PATHWARDEN_CMDLINE", printableCommandLine(origin)));
        fields.append(field("PATHWARDEN_ORIGIN_UID", origin.uid));
    }
}

} // namespace

JournalFields matchEntry(const RuleMatch& match, const FileEvent& event)
{
    return matchEntry(match, event, eventLine(localClockSecondsOf(event.time), event.kind, event.path));
}

JournalFields matchEntry(const RuleMatch& match, const FileEvent& event, const QString& message)
{
    JournalFields fields{
        field("MESSAGE", message),
        field("PATHWARDEN_KIND", eventKindName(event.kind)),
        field("PATHWARDEN_PATH", event.pathBytes),
        field("PATHWARDEN_RULE", QByteArray::number(match.number)),
        field("PATHWARDEN_PATTERN", match.rule.filePattern),
        field("PATHWARDEN_ACTION", match.rule.action),
    };
    appendOriginFields(fields, event.origins);
    return fields;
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
