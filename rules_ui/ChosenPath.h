#pragma once

#include <QString>

class Dialogs;

/// True when a path that a chooser gave may go into a rule. A path holding "|", CR or LF is
/// refused with an "Error!" box that names it, and the caller then leaves everything as it was.
bool mayUseChosenPath(Dialogs& dialogs, const QString& path);
