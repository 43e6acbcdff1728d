#pragma once

#include <QString>

// `originLine` is the event's `originLine` ("by /usr/bin/curl (pid 4242)"), empty when no origin
// is known: then every text is what it was before origins existed.

/// The title of Display Alert's box.
QString alertTitle();

/// The message of Display Alert: the rule's own words (or the default ones), a blank line and
/// the printable path, as the box shows it, then the origin line on a line of its own.
QString alertText(const QString& options, const QString& path, const QString& originLine);

/// The same message on one line, for a journal entry.
QString alertLine(const QString& options, const QString& path, const QString& originLine);

/// The message for a desktop notification's body: the rule's words (or the default ones), the
/// printable path and the origin line, each on a line of its own.
QString alertNotificationText(const QString& options, const QString& path, const QString& originLine);
