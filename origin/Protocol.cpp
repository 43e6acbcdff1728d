/*
 * Encodes and decodes protocol-1 messages without doing any I/O. Each message is four magic bytes,
 * one type byte, then fields of a 1-byte tag, a 4-byte little-endian length and the value. Writer
 * builds outgoing bytes. parse splits incoming bytes into Field spans that point into the caller's
 * buffer, so a Parsed must not outlive those bytes. decodeRequest, decodeReport and decodeAccepted
 * then read the fields by tag. Encoders cut strings down to the limits, while decoders reject any
 * field over a limit.
 */
#include "origin/Protocol.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace origin {
namespace {

// Every message opens with these four bytes, and the type byte follows them, giving a 5-byte
// header.
constexpr std::array<std::uint8_t, 4> magic{'P', 'W', 'O', '1'};
constexpr std::size_t headerSize = magic.size() + 1;
// One tag byte plus a 4-byte length.
constexpr std::size_t fieldHeaderSize = 5;

namespace type {
constexpr std::uint8_t registerPaths = 'R';
constexpr std::uint8_t accepted = 'A';
constexpr std::uint8_t error = 'E';
constexpr std::uint8_t report = 'C';
constexpr std::uint8_t overflow = 'O';
} // namespace type

namespace tag {
constexpr std::uint8_t watchPath = 'p';
constexpr std::uint8_t refusedPath = 'n';
constexpr std::uint8_t why = 'w';
constexpr std::uint8_t path = 'P';
constexpr std::uint8_t kind = 'k';
constexpr std::uint8_t time = 'T';
constexpr std::uint8_t pid = 'i';
constexpr std::uint8_t uid = 'u';
constexpr std::uint8_t executable = 'x';
constexpr std::uint8_t commandLine = 'a';
constexpr std::uint8_t reason = 'r';
constexpr std::uint8_t dropped = 'd';
} // namespace tag

struct ReasonName {
    Reason reason;
    std::string_view text;
};
// Holds one entry per Reason except None, searched in both directions. None has no text, so
// reasonFromText falls back to it for unknown text.
constexpr std::array<ReasonName, 5> reasonNames{{
    {Reason::Exited, "exited"},
    {Reason::OtherUser, "other-user"},
    {Reason::HidePid, "hidepid"},
    {Reason::NoPidfd, "no-pidfd"},
    {Reason::ProgramChanged, "program-changed"},
}};

// These bytes are the ChangeKind values. The string_view excludes the literal's NUL, so byte 0 is
// rejected.
bool isKnownKind(std::uint8_t byte)
{
    constexpr std::string_view kinds = "cdmtwa";
    return kinds.find(char(byte)) != std::string_view::npos;
}

class Writer {
public:
    explicit Writer(std::uint8_t messageType)
    {
        m_bytes.assign(magic.begin(), magic.end());
        m_bytes.push_back(messageType);
    }

    // Callers pass text already cut to the limits, so the 32-bit length holds the true size.
    void field(std::uint8_t fieldTag, std::string_view value)
    {
        m_bytes.push_back(fieldTag);
        appendLittleEndian(std::uint32_t(value.size()), 4);
        m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    }

    // For example, pid 1234 at width 4 gives 'i', then 04 00 00 00, then D2 04 00 00, since 1234
    // is 0x04D2.
    void integerField(std::uint8_t fieldTag, std::uint64_t value, std::size_t width)
    {
        m_bytes.push_back(fieldTag);
        appendLittleEndian(std::uint32_t(width), 4);
        appendLittleEndian(value, width);
    }

    // This moves the buffer out, so the Writer holds nothing afterwards.
    Bytes take() { return std::move(m_bytes); }

private:
    // The low byte goes first. A width of 8 carries a whole uint64_t.
    void appendLittleEndian(std::uint64_t value, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i) {
            m_bytes.push_back(std::uint8_t(value >> (8 * i)));
        }
    }

    Bytes m_bytes;
};

struct Field {
    std::uint8_t tag = 0;
    std::span<const std::uint8_t> value;

    std::string text() const { return std::string(value.begin(), value.end()); }

    // The width must match exactly, so a 3-byte pid field is refused rather than padded.
    std::optional<std::uint64_t> integer(std::size_t width) const
    {
        if (value.size() != width) {
            return std::nullopt;
        }
        std::uint64_t result = 0;
        for (std::size_t i = 0; i < width; ++i) {
            result |= std::uint64_t(value[i]) << (8 * i);
        }
        return result;
    }
};

/// Splits a message into its type and fields, checking every length against what is left.
struct Parsed {
    std::uint8_t type = 0;
    std::vector<Field> fields;
};

// The size limit is checked before the magic. A field of length 0 is valid, even as the last one:
// a 10-byte message is the header plus one empty field.
std::optional<Parsed> parse(std::span<const std::uint8_t> bytes, std::string& error)
{
    if (bytes.size() > maxMessageSize) {
        error = "message larger than 64 KiB";
        return std::nullopt;
    }
    if (bytes.size() < headerSize || !std::equal(magic.begin(), magic.end(), bytes.begin())) {
        error = "not a protocol 1 message";
        return std::nullopt;
    }
    Parsed parsed;
    parsed.type = bytes[magic.size()];
    std::size_t offset = headerSize;
    while (offset < bytes.size()) {
        // One to four trailing bytes cannot hold a field header.
        if (bytes.size() - offset < fieldHeaderSize) {
            error = "truncated field header";
            return std::nullopt;
        }
        const std::uint8_t fieldTag = bytes[offset];
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            length |= std::uint32_t(bytes[offset + 1 + i]) << (8 * i);
        }
        offset += fieldHeaderSize;
        // The length is compared with what is left rather than summed with offset, so a length
        // near 2^32 cannot wrap. offset never exceeds the size at this point.
        if (length > bytes.size() - offset) {
            error = "field longer than the message";
            return std::nullopt;
        }
        parsed.fields.push_back(Field{fieldTag, bytes.subspan(offset, length)});
        offset += length;
    }
    return parsed;
}

// A path must be absolute, 1 to 4096 bytes long and free of NUL.
bool isValidPath(std::span<const std::uint8_t> path)
{
    return !path.empty() && path.size() <= maxPathSize && path[0] == '/' &&
           std::find(path.begin(), path.end(), std::uint8_t(0)) == path.end();
}

// The view borrows text, so it must be written before text changes or goes away.
std::string_view cut(const std::string& text, std::size_t limit)
{
    return std::string_view(text).substr(0, limit);
}

Decoded<HelperMessage> failure(std::string error)
{
    return Decoded<HelperMessage>{std::nullopt, std::move(error)};
}

// Path and kind are required. A repeated tag overwrites the earlier value, and unknown tags are
// skipped.
Decoded<HelperMessage> decodeReport(const std::vector<Field>& fields)
{
    ChangeReport report;
    bool hasPath = false;
    bool hasKind = false;
    for (const Field& field : fields) {
        switch (field.tag) {
        case tag::path:
            if (!isValidPath(field.value)) {
                return failure("bad report path");
            }
            report.path = field.text();
            hasPath = true;
            break;
        case tag::kind:
            if (field.value.size() != 1 || !isKnownKind(field.value[0])) {
                return failure("bad report kind");
            }
            report.kind = ChangeKind(field.value[0]);
            hasKind = true;
            break;
        case tag::time: {
            const auto value = field.integer(8);
            if (!value) {
                return failure("bad report time");
            }
            report.timeNs = std::int64_t(*value);
            break;
        }
        case tag::pid: {
            const auto value = field.integer(4);
            if (!value) {
                return failure("bad report pid");
            }
            // The four wire bytes are read as a signed pid, so FF FF FF FF becomes -1.
            report.pid = std::int32_t(std::uint32_t(*value));
            break;
        }
        case tag::uid: {
            const auto value = field.integer(4);
            if (!value) {
                return failure("bad report uid");
            }
            report.uid = std::uint32_t(*value);
            break;
        }
        case tag::executable:
            if (field.value.size() > maxPathSize) {
                return failure("executable path too long");
            }
            report.executable = field.text();
            break;
        case tag::commandLine:
            if (field.value.size() > maxCommandLineSize) {
                return failure("command line too long");
            }
            report.commandLine = field.text();
            break;
        case tag::reason:
            if (field.value.size() > maxReasonSize) {
                return failure("reason too long");
            }
            // Unknown reason text becomes Reason::None rather than an error.
            report.reason = reasonFromText(field.text());
            break;
        default:
            break;
        }
    }
    if (!hasPath || !hasKind) {
        return failure("report without path or kind");
    }
    return Decoded<HelperMessage>{HelperMessage{std::move(report)}, {}};
}

// A refused path with no why after it keeps an empty why. A why before any path is refused. Paths
// beyond 16 are refused.
Decoded<HelperMessage> decodeAccepted(const std::vector<Field>& fields)
{
    Accepted accepted;
    for (const Field& field : fields) {
        if (field.tag == tag::refusedPath) {
            if (!isValidPath(field.value) || accepted.refused.size() >= maxWatchPaths) {
                return failure("bad refused path");
            }
            accepted.refused.push_back(RefusedPath{field.text(), {}});
        } else if (field.tag == tag::why) {
            // A reason belongs to the refused path before it.
            if (accepted.refused.empty() || field.value.size() > maxReasonSize) {
                return failure("bad refusal reason");
            }
            accepted.refused.back().why = field.text();
        }
    }
    return Decoded<HelperMessage>{HelperMessage{std::move(accepted)}, {}};
}

} // namespace

std::string_view reasonText(Reason reason)
{
    for (const ReasonName& name : reasonNames) {
        if (name.reason == reason) {
            return name.text;
        }
    }
    return {};
}

// Unknown text, including empty, maps to None.
Reason reasonFromText(std::string_view text)
{
    for (const ReasonName& name : reasonNames) {
        if (name.text == text) {
            return name.reason;
        }
    }
    return Reason::None;
}

Bytes encode(const RegisterRequest& request)
{
    Writer writer(type::registerPaths);
    for (const std::string& path : request.watchPaths) {
        writer.field(tag::watchPath, path);
    }
    return writer.take();
}

// Each path is followed by its why, even an empty one, which matches decodeAccepted's pairing.
Bytes encode(const Accepted& accepted)
{
    Writer writer(type::accepted);
    for (const RefusedPath& refused : accepted.refused) {
        writer.field(tag::refusedPath, cut(refused.path, maxPathSize));
        writer.field(tag::why, cut(refused.why, maxReasonSize));
    }
    return writer.take();
}

Bytes encode(const ErrorReply& error)
{
    Writer writer(type::error);
    writer.field(tag::why, cut(error.why, maxReasonSize));
    return writer.take();
}

Bytes encode(const ChangeReport& report)
{
    Writer writer(type::report);
    writer.field(tag::path, cut(report.path, maxPathSize));
    // The enum's char value is the wire byte.
    writer.field(tag::kind, std::string_view(reinterpret_cast<const char*>(&report.kind), 1));
    // The cast keeps the bits, and decodeReport casts back, so a negative time survives the round
    // trip.
    writer.integerField(tag::time, std::uint64_t(report.timeNs), 8);
    if (report.pid) {
        writer.integerField(tag::pid, std::uint32_t(*report.pid), 4);
    }
    if (report.uid) {
        writer.integerField(tag::uid, *report.uid, 4);
    }
    if (report.executable) {
        writer.field(tag::executable, cut(*report.executable, maxPathSize));
    }
    if (report.commandLine) {
        writer.field(tag::commandLine, cut(*report.commandLine, maxCommandLineSize));
    }
    // None sends no reason field, and the decoder's default is None.
    if (report.reason != Reason::None) {
        writer.field(tag::reason, reasonText(report.reason));
    }
    return writer.take();
}

Bytes encode(const Overflow& overflow)
{
    Writer writer(type::overflow);
    // Only the count goes on the wire. The decoder reads a dropped field as a client-queue loss
    // and its absence as a kernel-queue one.
    if (overflow.dropped > 0) {
        writer.integerField(tag::dropped, overflow.dropped, 8);
    }
    return writer.take();
}

Bytes encode(const HelperMessage& message)
{
    // The generic lambda calls the encode overload for whichever alternative the variant holds.
    return std::visit([](const auto& value) { return encode(value); }, message);
}

Decoded<RegisterRequest> decodeRequest(std::span<const std::uint8_t> bytes)
{
    Decoded<RegisterRequest> result;
    const std::optional<Parsed> parsed = parse(bytes, result.error);
    if (!parsed) {
        return result;
    }
    if (parsed->type != type::registerPaths) {
        result.error = "unknown request type";
        return result;
    }
    RegisterRequest request;
    // Fields with other tags are ignored, not refused.
    for (const Field& field : parsed->fields) {
        if (field.tag != tag::watchPath) {
            continue;
        }
        // This is checked before adding, so the 17th watch path fails the request.
        if (request.watchPaths.size() >= maxWatchPaths) {
            result.error = "more than 16 watch paths";
            return result;
        }
        if (!isValidPath(field.value)) {
            result.error = "watch path not absolute, empty, too long or with a NUL byte";
            return result;
        }
        request.watchPaths.push_back(field.text());
    }
    if (request.watchPaths.empty()) {
        result.error = "no watch path";
        return result;
    }
    result.value = std::move(request);
    return result;
}

Decoded<HelperMessage> decodeHelperMessage(std::span<const std::uint8_t> bytes)
{
    std::string error;
    const std::optional<Parsed> parsed = parse(bytes, error);
    if (!parsed) {
        return failure(std::move(error));
    }
    switch (parsed->type) {
    case type::accepted:
        return decodeAccepted(parsed->fields);
    case type::error: {
        ErrorReply reply;
        for (const Field& field : parsed->fields) {
            // A why over 256 bytes is skipped. The last acceptable one wins, and with none the
            // reply's why is empty.
            if (field.tag == tag::why && field.value.size() <= maxReasonSize) {
                reply.why = field.text();
            }
        }
        return Decoded<HelperMessage>{HelperMessage{std::move(reply)}, {}};
    }
    case type::report:
        return decodeReport(parsed->fields);
    case type::overflow: {
        // Absent a dropped field, the loss was in the kernel's queue. When several dropped fields
        // appear, the last one wins.
        Overflow overflow{true, 0};
        for (const Field& field : parsed->fields) {
            if (field.tag == tag::dropped) {
                const auto value = field.integer(8);
                if (!value) {
                    return failure("bad dropped count");
                }
                overflow = Overflow{false, *value};
            }
        }
        return Decoded<HelperMessage>{HelperMessage{overflow}, {}};
    }
    default:
        return failure("unknown message type");
    }
}

} // namespace origin
