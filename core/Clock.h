#pragma once

#include <QDateTime>
#include <QtGlobal>

/// Local wall-clock time as whole seconds: seconds since 1970-01-01 00:00 UTC plus the offset
/// from UTC that `time` carries (the local time zone's, for a local time).
qint64 localClockSecondsOf(const QDateTime& time);

/// The program's clock; tests replace it to pin the rename pairing window and event times.
class Clock {
public:
    virtual ~Clock() = default;
    /// The current instant with its offset from UTC.
    virtual QDateTime now() const = 0;
    /// `now()` as local wall-clock seconds.
    qint64 localClockSeconds() const { return localClockSecondsOf(now()); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
