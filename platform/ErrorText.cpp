#include "platform/ErrorText.h"

#include <array>
#include <cstring>

std::string errorText(int error)
{
    // strerror may write an unknown number's text into one buffer that every thread shares. The
    // GNU strerror_r (C++ builds define _GNU_SOURCE) writes into ours, or returns a constant text.
    std::array<char, 256> buffer{};
    return ::strerror_r(error, buffer.data(), buffer.size());
}
