#pragma once

#include "core/FileEvent.h"
#include "core/MatchListener.h"
#include "core/Rule.h"
#include "platform/Journal.h"

#include <QString>

/// The fields of the entry for one pair of an event and a rule it matched: MESSAGE is the event
/// line; PATHWARDEN_PATH holds the path's own bytes.
JournalFields matchEntry(const RuleMatch& match, const FileEvent& event);

/// The same fields with `message` as MESSAGE (an alert's text, a skipped action).
JournalFields matchEntry(const RuleMatch& match, const FileEvent& event, const QString& message);

/// The fields of a warning's entry: its text as MESSAGE, and PATHWARDEN_WARNING=`keyword`.
JournalFields warningEntry(const char* keyword, const QString& text);

/// Sends a warning's entry, at priority warning.
void journalWarning(Journal& journal, const char* keyword, const QString& text);

/// Writes one entry, at priority notice, for every pair of an event and a rule it matched.
class MatchJournal final : public MatchListener {
public:
    explicit MatchJournal(Journal& journal)
        : m_journal(journal)
    {
    }
    void ruleMatched(const RuleMatch& match, const FileEvent& event) override;

private:
    Journal& m_journal;
};
