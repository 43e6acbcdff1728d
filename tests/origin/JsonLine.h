#pragma once

#include "origin/Protocol.h"

#include <string>

/// One message from the helper as the JSON line the test client prints.
std::string jsonLineOf(const origin::HelperMessage& message);

/// A JSON string literal for `bytes`, which must be valid UTF-8.
std::string jsonString(const std::string& bytes);

/// True when `bytes` is well-formed UTF-8.
bool isValidUtf8(const std::string& bytes);
