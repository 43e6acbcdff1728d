#pragma once

#include "service/CommandLine.h"

/// Runs Pathwarden as a service without a display (`--headless`) until SIGTERM or SIGINT; gives
/// the exit status. `argc` and `argv` go to the application object.
int runService(const CommandLine& commandLine, int& argc, char** argv);
