#pragma once

#include <QtGlobal>

/// Tells the tray clicks that count: a second click within the double-click interval of the
/// last one that counted is the second half of a double click, and is ignored.
class TrayClickFilter {
public:
    explicit TrayClickFilter(int doubleClickIntervalMs)
        : m_intervalMs(doubleClickIntervalMs)
    {
    }
    /// Whether a click at `nowMs` (a steady clock in milliseconds) counts.
    bool counts(qint64 nowMs);

private:
    const int m_intervalMs;
    qint64 m_lastCountedMs = 0;
    bool m_counted = false;
};
