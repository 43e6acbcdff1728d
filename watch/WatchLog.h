#pragma once

#include <QLoggingCategory>

/// The warnings the user reads on standard error: the engine's, in the shell's words (it cannot
/// start, the watch limit was reached, a queue overflow, unreadable folders), and the shell's own
/// (a kept list file, an unwritable log, skipped alerts). On by default for warnings; the
/// category's name is the program's, so the default message handler prints "Pathwarden: <text>",
/// the line scripts look for.
Q_DECLARE_LOGGING_CATEGORY(lcWatch)
