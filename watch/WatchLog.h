#pragma once

#include <QLoggingCategory>

/// What the watching engine tells whoever reads standard error: it cannot start, or the watch
/// limit was reached. On by default for warnings; the category's name is the program's, so the
/// default message handler prints "Pathwarden: <text>", the line scripts look for.
Q_DECLARE_LOGGING_CATEGORY(lcWatch)
