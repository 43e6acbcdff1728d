#include "core/Clock.h"

#include <ctime>

qint64 localClockSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<qint64>(now) + local.tm_gmtoff;
}
