#include "engine/JournalEntries.h"

#include "core/Clock.h"
#include "core/EventLine.h"
#include "core/OriginText.h"


namespace {

QByteArray field(const QByteArray& name, const QByteArray& value)
{
    return name + '=' + value;
}

QByteArray field(const QByteArray& name, const QString& value)
{
    return field(name, value.toUtf8());
}

/// Numbered fields per origin, PATHWARDEN_ORIGIN<n>_PID, _EXE, _CMDLINE and _UID, n from 1 in
/// the order of the origins, a value not known left out; and PATHWARDEN_ORIGINS, their count.
/// Not one repeated field per value: journald keeps neither the order of a repeated field's
/// values nor repeated identical values, so the n-th values of repeated fields need not belong
/// together.
void appendOriginFields(JournalFields& fields, const EventOrigins& origins)
{
    if (origins.isEmpty()) {
        return;
    }
    fields.append(field("PATHWARDEN_ORIGINS", QByteArray::number(origins.size())));
    for (qsizetype index = 0; index < origins.size(); ++index) {
        const EventOrigin& origin = origins.at(index);
        const QByteArray prefix = "PATHWARDEN_ORIGIN" + QByteArray::number(index + 1) + '_';
        if (origin.pid) {
            fields.append(field(prefix + "PID", QByteArray::number(*origin.pid)));
        }
        if (!origin.executable.isEmpty()) {
            fields.append(field(prefix + "EXE", origin.executable));
        }
        if (!origin.commandLine.isEmpty()) {
            fields.append(field(prefix + "CMDLINE", printableCommandLine(origin)));
        }
        if (origin.uid) {
            fields.append(field(prefix + "UID", QByteArray::number(*origin.uid)));
        }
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
