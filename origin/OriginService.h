#pragma once

#include "origin/FanotifyGroup.h"
#include "origin/OriginOptions.h"
#include "platform/UniqueFd.h"

namespace origin {

/// Runs the helper over `group` and the socket `listening` until SIGTERM or SIGINT (blocked by
/// the caller before any thread starts): the reader, the dispatcher and the access checks on
/// threads of their own, the clients on this one, and the watchdog while the unit asks for it.
/// Returns the helper's exit status: 0 when stopped, 1 when a part of it failed.
int serve(FanotifyGroup& group, UniqueFd listening, const OriginOptions& options);

} // namespace origin
