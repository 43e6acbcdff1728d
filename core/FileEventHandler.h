#pragma once

#include "core/ActionRunner.h"
#include "core/FileEventSink.h"
#include "core/MatchListener.h"
#include "core/Rule.h"
#include "core/RuleMatcher.h"

#include <vector>

/// Offers each event to every rule in order: the listeners hear each match, each matching rule's
/// action runs at once, and an event that matched at least one rule is listed once, after the
/// walk.
class FileEventHandler final : public FileEventSink {
public:
    FileEventHandler(const RuleList& rules, RuleMatcher& matcher, ActionRunner& actions);

    /// `listener` hears every match from now on; it must outlive the handler.
    void addMatchListener(MatchListener& listener) { m_listeners.push_back(&listener); }

    void handleFileEvent(const FileEvent& event) override;

private:
    const RuleList& m_rules;
    RuleMatcher& m_matcher;
    ActionRunner& m_actions;
    std::vector<MatchListener*> m_listeners;
};
