#pragma once

#include "platform/UniqueFd.h"

#include <string>

namespace origin {

/// The helper's listening socket: the one systemd passed (socket activation) when `path` is
/// empty, else a SOCK_SEQPACKET socket made at `path`, mode 0666 (the clients are checked by
/// their credentials, not by the file's mode). Invalid on failure, with `error` set.
UniqueFd openListeningSocket(const std::string& path, std::string& error);

} // namespace origin
