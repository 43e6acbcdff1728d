/*
 * Adds the UTC offset to epoch seconds, giving local wall-clock seconds.
 */
#include "core/Clock.h"

qint64 localClockSecondsOf(const QDateTime& time)
{
    return time.toSecsSinceEpoch() + time.offsetFromUtc();
}
