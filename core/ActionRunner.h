#pragma once

#include "core/EventKind.h"
#include "core/Rule.h"

#include <QString>

/// What a matching rule does, and the listing of a matched event. The desktop action runner
/// implements it with real alerts, sounds and files; tests record the calls.
class ActionRunner {
public:
    virtual ~ActionRunner() = default;
    /// Performs the rule's action for the event; returns when it is done (an alert has closed).
    virtual void runAction(const Rule& rule, const QString& path, EventKind kind) = 0;
    /// Lists an event that matched at least one rule, with the time its handling began.
    virtual void recordMatchedEvent(const QString& path, EventKind kind, qint64 time) = 0;
};
