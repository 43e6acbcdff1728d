#pragma once

// Messages between pathwarden-origin and its clients, protocol version 1 (docs/origin-protocol.md).
// Pure encoding and decoding over bytes: no I/O, so the helper, the test client and the Qt program
// share one definition and the decoder can be fuzzed on its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace origin {

using Bytes = std::vector<std::uint8_t>;

/// The limits every decoder enforces; the helper never builds a message beyond them.
inline constexpr std::size_t maxMessageSize = 64 * 1024;
inline constexpr std::size_t maxWatchPaths = 16;
inline constexpr std::size_t maxPathSize = 4096;
inline constexpr std::size_t maxCommandLineSize = 16 * 1024;
inline constexpr std::size_t maxReasonSize = 256;

/// What happened to the entry named in a report; the value is the byte on the wire.
enum class ChangeKind : char {
    Created = 'c',
    Deleted = 'd',
    MovedFrom = 'm',
    MovedTo = 't',
    Written = 'w',
    AttributesChanged = 'a',
};

/// Why a report lacks the process's details; the text is what goes on the wire.
enum class Reason { None, Exited, OtherUser, HidePid, NoPidfd, ProgramChanged };
std::string_view reasonText(Reason reason);
Reason reasonFromText(std::string_view text);

/// Client -> helper: the folders to watch (absolute). Replaces any earlier registration.
struct RegisterRequest {
    std::vector<std::string> watchPaths;
    bool operator==(const RegisterRequest&) const = default;
};

/// A watch path that carries no origin, and why.
struct RefusedPath {
    std::string path;
    std::string why;
    bool operator==(const RefusedPath&) const = default;
};

/// Helper -> client: the registration holds; `refused` lists paths without origin.
struct Accepted {
    std::vector<RefusedPath> refused;
    bool operator==(const Accepted&) const = default;
};

/// Helper -> client: the request was refused; the helper closes the connection after it.
struct ErrorReply {
    std::string why;
    bool operator==(const ErrorReply&) const = default;
};

/// Helper -> client: one change below a watch path and, as far as allowed, who made it.
struct ChangeReport {
    std::string path;
    ChangeKind kind = ChangeKind::Written;
    std::int64_t timeNs = 0;
    std::optional<std::int32_t> pid;
    std::optional<std::uint32_t> uid;
    std::optional<std::string> executable;
    std::optional<std::string> commandLine; // NUL-separated, as /proc/PID/cmdline
    Reason reason = Reason::None;
    bool operator==(const ChangeReport&) const = default;
};

/// Helper -> client: reports were lost, by the kernel (`kernelQueue`) or to this client's full queue.
struct Overflow {
    bool kernelQueue = false;
    std::uint64_t dropped = 0;
    bool operator==(const Overflow&) const = default;
};

using HelperMessage = std::variant<Accepted, ErrorReply, ChangeReport, Overflow>;

/// A decoded value or, when the bytes are not a valid message, why not.
template <typename T> struct Decoded {
    std::optional<T> value;
    std::string error;
};

Bytes encode(const RegisterRequest& request);
Bytes encode(const Accepted& accepted);
Bytes encode(const ErrorReply& error);
/// Encodes a report; fields above the limits are cut to them (a command line may be long).
Bytes encode(const ChangeReport& report);
Bytes encode(const Overflow& overflow);
Bytes encode(const HelperMessage& message);

/// Decodes a client's request; rejects anything but a well-formed REGISTER of 1 to 16 absolute paths.
Decoded<RegisterRequest> decodeRequest(std::span<const std::uint8_t> bytes);

/// Decodes a message from the helper; unknown fields are skipped, unknown types rejected.
Decoded<HelperMessage> decodeHelperMessage(std::span<const std::uint8_t> bytes);

} // namespace origin
