#pragma once

#include <QtGlobal>

/// Local wall-clock time as whole seconds: seconds since 1970-01-01 00:00 UTC plus the local
/// time zone's offset from UTC at that instant.
qint64 localClockSeconds();

/// The program's clock; tests replace it to pin the rename pairing window and event times.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 localClockSeconds() const = 0;
};

class SystemClock final : public Clock {
public:
    qint64 localClockSeconds() const override { return ::localClockSeconds(); }
};
