#pragma once

#include "core/ActionRunner.h"
#include "core/Clock.h"
#include "core/FileEventSink.h"
#include "core/Rule.h"
#include "core/RuleMatcher.h"

/// Offers each event to every rule in order: each matching rule's action runs at once, and an
/// event that matched at least one rule is listed once, after the walk.
class FileEventHandler final : public FileEventSink {
public:
    FileEventHandler(const RuleList& rules, RuleMatcher& matcher, const Clock& clock, ActionRunner& actions);

    void handleFileEvent(const QString& path, EventKind kind) override;

private:
    const RuleList& m_rules;
    RuleMatcher& m_matcher;
    const Clock& m_clock;
    ActionRunner& m_actions;
};
