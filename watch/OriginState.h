#pragma once

#include <string>
#include <vector>

/// Where the engine stands with pathwarden-origin, the helper that names the process behind each
/// change: said when it changes, so the user knows whether events carry their origin.
struct OriginState {
    enum class Kind {
        /// The helper accepted the watch paths; `pathsWithoutOrigin` lists those it cannot see.
        Connected,
        /// The helper went away; events carry no origin until it is back.
        Lost,
        /// The helper refused the watch paths, saying `why`.
        Refused,
    };
    struct PathWithoutOrigin {
        std::string path;
        std::string why;
    };

    Kind kind = Kind::Connected;
    std::string socketPath;
    std::string why;
    std::vector<PathWithoutOrigin> pathsWithoutOrigin;
};
