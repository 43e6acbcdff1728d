#pragma once

#include <string>

/// The system's text for an errno value, as strerror gives it, safe on any thread.
std::string errorText(int error);
