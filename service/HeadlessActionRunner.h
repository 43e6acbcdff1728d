#pragma once

#include "actions/EventLog.h"
#include "core/ActionRunner.h"

class ActionNotices;
class Clock;
class Journal;
class SoundPlayer;

/// Performs the actions without a display. Log Event as always; Display Alert becomes a journal
/// entry of priority warning (standard error without a journal); Play Sound plays where an audio
/// output exists; Flash Screen and Launch App are skipped with a debug entry. There is no events
/// list to record matched events in: the journal has them.
class HeadlessActionRunner final : public ActionRunner {
public:
    HeadlessActionRunner(QString logFile, const Clock& clock, SoundPlayer& sounds, Journal& journal,
                         ActionNotices& notices);

    void runAction(const RuleMatch& match, const FileEvent& event) override;
    void recordMatchedEvent(const FileEvent&) override {}

private:
    void displayAlert(const RuleMatch& match, const FileEvent& event);
    void skip(const RuleMatch& match, const FileEvent& event);

    const Clock& m_clock;
    SoundPlayer& m_sounds;
    Journal& m_journal;
    EventLog m_log;
};
