#pragma once

#include <QLoggingCategory>

/// What watching tells whoever reads standard error: the engine's warnings, in the shell's words
/// (it cannot start, the watch limit was reached, a queue overflow, unreadable folders). On by default for warnings; the category's name is the program's, so the
/// default message handler prints "Pathwarden: <text>", the line scripts look for.
Q_DECLARE_LOGGING_CATEGORY(lcWatch)
