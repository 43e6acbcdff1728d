#pragma once

#include <QLoggingCategory>

/// Failures of the autostart entry and the update check: silent for the user, logged here.
Q_DECLARE_LOGGING_CATEGORY(lcLogin)
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
