#pragma once

#include <string>
#include <vector>

namespace origin {

/// The helper's command line.
struct OriginOptions {
    std::string socketPath; // empty: socket activation
    bool forcePidfdFallback = false;
    bool showHelp = false;
    bool showVersion = false;
    std::string error; // set when the command line is not understood
};

/// Reads the arguments after the program name.
OriginOptions parseOriginOptions(const std::vector<std::string>& arguments);

/// The text of --help.
const char* originUsage();

} // namespace origin
