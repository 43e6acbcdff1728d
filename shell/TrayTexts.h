#pragma once

#include <QImage>
#include <QIcon>
#include <QString>

/// The tray icon's tool tip: whether the program watches and how many watch paths, then, on a
/// second line, the latest warning that stands (none: one line).
QString trayToolTip(bool watching, qsizetype watchPathCount, const QString& latestWarning);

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

/// The tray icon made from `image` (taller than wide): for every size a panel may ask for, a
/// square pixmap of that size with the whole image, scaled to its height and centred. A null
/// icon for a null image.
QIcon trayIconOf(const QImage& image);
