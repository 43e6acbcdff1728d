#pragma once

#include <QString>

/// `text` as a tool tip that shows it exactly: Qt guesses that a tool tip holding "<" is markup,
/// and a file name such as "a<br>All clear.sh" must never be rendered as HTML. Empty stays empty.
QString plainTextToolTip(const QString& text);
