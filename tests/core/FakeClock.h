#pragma once

#include "core/Clock.h"

/// A clock that reads what the test sets.
class FakeClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(m_now, Qt::UTC); }
    void set(qint64 now) { m_now = now; }
    void advance(qint64 seconds) { m_now += seconds; }

private:
    qint64 m_now = 1'000'000;
};
