/*
 * Defines the two logging categories the header declares, by name.
 */
#include "settings/SettingsLog.h"

Q_LOGGING_CATEGORY(lcLogin, "pathwarden.login")
Q_LOGGING_CATEGORY(lcUpdates, "pathwarden.updates")
