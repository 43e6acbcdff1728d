#pragma once

#include <QString>

/// The title of Display Alert's box.
QString alertTitle();

/// The message of Display Alert: the rule's own words (or the default ones), a blank line and
/// the printable path, as the box shows it.
QString alertText(const QString& options, const QString& path);

/// The same message on one line, for a journal entry or a notification's summary.
QString alertLine(const QString& options, const QString& path);
