#pragma once

#include "watch/OriginState.h"

#include <QString>

/// What the program says when pathwarden-origin comes, goes or refuses, in the journal and on
/// standard error.
QString originStateText(const OriginState& state);

/// The journal keyword of a state the user should hear of (the helper lost or refusing); nullptr
/// for the helper's acceptance, which is news, not a warning.
const char* originStateKeyword(const OriginState& state);
