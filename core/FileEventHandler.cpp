#include "core/FileEventHandler.h"

FileEventHandler::FileEventHandler(const RuleList& rules, RuleMatcher& matcher, ActionRunner& actions)
    : m_rules(rules)
    , m_matcher(matcher)
    , m_actions(actions)
{
}

void FileEventHandler::handleFileEvent(const FileEvent& event)
{
    bool matched = false;
    // Indexed, and a matching rule copied before its action runs: an action may run a nested
    // event loop in which the rules window changes the list.
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        if (m_matcher.ruleMatches(m_rules.at(i), event.path, event.kind)) {
            matched = true;
            const RuleMatch match{m_rules.at(i), static_cast<int>(i + 1)};
            for (MatchListener* listener : m_listeners) {
                listener->ruleMatched(match, event);
            }
            m_actions.runAction(match, event);
        }
    }
    if (matched) {
        m_actions.recordMatchedEvent(event);
    }
}
