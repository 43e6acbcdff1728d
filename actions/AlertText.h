#pragma once

#include <QString>

/// The title of Display Alert's box.
QString alertTitle();

/// The message of Display Alert: the rule's own words (or the default ones), a blank line and
/// the printable path, as the box shows it.
QString alertText(const QString& options, const QString& path);

/// The same message on one line, for a journal entry.
QString alertLine(const QString& options, const QString& path);

/// The message for a desktop notification's body: the rule's words (or the default ones) and the
/// printable path, each on a line of its own.
QString alertNotificationText(const QString& options, const QString& path);
