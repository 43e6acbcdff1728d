#pragma once

#include "core/FileEvent.h"
#include "core/Rule.h"

/// What a matching rule does, and the listing of a matched event. The desktop action runner
/// implements it with real alerts, sounds and files, the headless one without a display; tests
/// record the calls.
class ActionRunner {
public:
    virtual ~ActionRunner() = default;
    /// Performs the matched rule's action for the event; returns when it is done (an alert has
    /// closed).
    virtual void runAction(const RuleMatch& match, const FileEvent& event) = 0;
    /// Lists an event that matched at least one rule.
    virtual void recordMatchedEvent(const FileEvent& event) = 0;
};
