/*
 * Turns each message the helper sends into one JSON line for the test client to print, by visiting
 * the message variant with LineOf, which writes one object per message type. Text fields go
 * through textValue: valid UTF-8 becomes an escaped string through jsonString, and anything else
 * becomes null. A change report's path that is not UTF-8 is also written as a byte array.
 * isValidUtf8 is the strict check that both of these rest on.
 */
#include "JsonLine.h"

#include <cstdint>
#include <cstdio>

namespace {

// Writes each byte as its unsigned value with no spaces, so "hi" gives [104,105]. The uint8 cast
// keeps bytes from 0x80 up from turning negative where char is signed.
std::string bytesArray(const std::string& bytes)
{
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(unsigned(std::uint8_t(bytes[i])));
    }
    return out + "]";
}

/// A text field: as a string, or as its bytes when it is not UTF-8.
std::string textValue(const std::string& bytes)
{
    return isValidUtf8(bytes) ? jsonString(bytes) : "null";
}

// Splits at NUL bytes. "ls\0-l\0" gives two elements, because the loop stops once start reaches
// the end. "a\0\0b" keeps an empty middle element, and an empty string gives [].
std::string commandLineArray(const std::string& commandLine)
{
    std::string out = "[";
    std::size_t start = 0;
    bool first = true;
    while (start < commandLine.size()) {
        std::size_t end = commandLine.find('\0', start);
        if (end == std::string::npos) {
            end = commandLine.size();
        }
        out += (first ? "" : ", ") + textValue(commandLine.substr(start, end - start));
        first = false;
        start = end + 1;
    }
    return out + "]";
}

// Has one overload per alternative of HelperMessage, as std::visit needs a callable for every
// alternative.
struct LineOf {
    std::string operator()(const origin::Accepted& accepted) const
    {
        std::string out = "{\"accepted\": true, \"refused\": [";
        for (std::size_t i = 0; i < accepted.refused.size(); ++i) {
            out += (i == 0 ? "" : ", ") + std::string("{\"path\": ") + textValue(accepted.refused[i].path) +
                   ", \"why\": " + textValue(accepted.refused[i].why) + "}";
        }
        return out + "]}";
    }
    std::string operator()(const origin::ErrorReply& error) const
    {
        return "{\"error\": " + textValue(error.why) + "}";
    }
    std::string operator()(const origin::Overflow& overflow) const
    {
        return "{\"overflow\": true, \"kernel\": " + std::string(overflow.kernelQueue ? "true" : "false") +
               ", \"dropped\": " + std::to_string(overflow.dropped) + "}";
    }
    std::string operator()(const origin::ChangeReport& report) const
    {
        std::string out = "{\"path\": " + textValue(report.path);
        if (!isValidUtf8(report.path)) {
            out += ", \"path_bytes\": " + bytesArray(report.path);
        }
        // The kind's value is written as a one-character string.
        out += ", \"kind\": \"" + std::string(1, char(report.kind)) + "\"";
        out += ", \"time_ns\": " + std::to_string(report.timeNs);
        // Optional fields are left out when absent, as reason is when it is None.
        if (report.pid) {
            out += ", \"pid\": " + std::to_string(*report.pid);
        }
        if (report.uid) {
            out += ", \"uid\": " + std::to_string(*report.uid);
        }
        if (report.executable) {
            out += ", \"exe\": " + textValue(*report.executable);
        }
        if (report.commandLine) {
            out += ", \"cmdline\": " + commandLineArray(*report.commandLine);
        }
        if (report.reason != origin::Reason::None) {
            out += ", \"reason\": " + jsonString(std::string(origin::reasonText(report.reason)));
        }
        return out + "}";
    }
};

} // namespace

std::string jsonLineOf(const origin::HelperMessage& message)
{
    return std::visit(LineOf{}, message);
}

std::string jsonString(const std::string& bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (std::uint8_t(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

bool isValidUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = std::uint8_t(bytes[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const std::uint8_t next = std::uint8_t(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        constexpr std::uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        // For example, C0 80 decodes to 0, below the two-byte minimum of 0x80. ED A0 80 decodes to
        // the surrogate 0xD800, and F4 90 80 80 to 0x110000. All three are refused.
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}
