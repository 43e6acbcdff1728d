#pragma once

#include "core/Clock.h"
#include "core/FileEvent.h"
#include "core/Rule.h"

#include <QDateTime>

/// A clock reading of `localSeconds` local wall-clock seconds, in a zone at UTC.
inline QDateTime clockReading(qint64 localSeconds)
{
    return QDateTime::fromSecsSinceEpoch(localSeconds, Qt::UTC);
}

/// An event whose path bytes are the UTF-8 of `path`, at a fixed time.
inline FileEvent testEvent(const QString& path, EventKind kind = EventKind::Created, qint64 localSeconds = 1'000'000)
{
    return FileEvent::fromText(path, kind, clockReading(localSeconds));
}

/// An event stamped with a reading of `clock`, as the classifier stamps it.
inline FileEvent eventNow(const Clock& clock, const QString& path, EventKind kind)
{
    return FileEvent::fromText(path, kind, clock.now());
}

/// `rule` matched as the first rule of the list.
inline RuleMatch firstRule(const Rule& rule)
{
    return {rule, 1};
}
