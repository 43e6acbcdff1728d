#include "core/FileEventHandler.h"

FileEventHandler::FileEventHandler(const RuleList& rules, RuleMatcher& matcher, const Clock& clock,
                                   ActionRunner& actions)
    : m_rules(rules)
    , m_matcher(matcher)
    , m_clock(clock)
    , m_actions(actions)
{
}

void FileEventHandler::handleFileEvent(const QString& path, EventKind kind)
{
    const qint64 time = m_clock.localClockSeconds();
    bool matched = false;
    // Indexed, and a matching rule copied before its action runs: an action may run a nested
    // event loop in which the rules window changes the list.
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        if (m_matcher.ruleMatches(m_rules.at(i), path, kind)) {
            matched = true;
            const Rule rule = m_rules.at(i);
            m_actions.runAction(rule, path, kind);
        }
    }
    if (matched) {
        m_actions.recordMatchedEvent(path, kind, time);
    }
}
