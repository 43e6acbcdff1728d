#pragma once

#include "core/FileEvent.h"
#include "core/Rule.h"

/// Hears each pair of an event and a rule it matched, before the rule's action runs: the journal
/// and the JSON lines record the pairs.
class MatchListener {
public:
    virtual ~MatchListener() = default;
    virtual void ruleMatched(const RuleMatch& match, const FileEvent& event) = 0;
};
