/*
 * Counts a click unless it comes within the interval of the last counted click.
 */
#include "shell/TrayClickFilter.h"

bool TrayClickFilter::counts(qint64 nowMs)
{
    if (m_counted && nowMs - m_lastCountedMs < m_intervalMs) {
        return false;
    }
    m_counted = true;
    m_lastCountedMs = nowMs;
    return true;
}
