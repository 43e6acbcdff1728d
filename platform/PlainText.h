#pragma once

#include <QString>

/// `text` as a tool tip that shows it exactly: Qt guesses that a tool tip holding "<" is markup,
/// and a file name such as "a<br>All clear.sh" must never be rendered as HTML. Empty stays empty.
QString plainTextToolTip(const QString& text);

/// `text` with an invisible break opportunity (U+200B) after every character of each run of
/// characters without a space that is longer than a word, so that a label wraps a long path
/// anywhere and its end (the real extension) stays visible, while words wrap whole. For display
/// only.
QString breakableAnywhere(const QString& text);
