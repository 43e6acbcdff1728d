// The origin protocol on its own: what is encoded decodes to the same value, and bytes that are
// not a valid message are refused with a reason instead of read past their end.

#include "origin/Protocol.h"

#include "origin/PathPrefix.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace origin;

namespace {

// Copies each char as one byte, so embedded NULs and bytes above 0x7F reach the decoder unchanged,
// which several refusal cases rely on.
Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

/// A field as the wire has it: tag, little-endian length, value.
std::string field(char tag, const std::string& value, std::uint32_t declaredLength)
{
    // One tag byte comes first, then four length bytes, lowest first: a declared length of 3 gives
    // 03 00 00 00.
    std::string out(1, tag);
    for (int i = 0; i < 4; ++i) {
        out += char((declaredLength >> (8 * i)) & 0xFF);
    }
    // The value is appended whole whatever length was declared, so a length that disagrees with
    // the value's size builds the malformed cases below.
    return out + value;
}

// The usual case, where the declared length matches the value's size.
std::string field(char tag, const std::string& value)
{
    return field(tag, value, std::uint32_t(value.size()));
}

// Sets every field a change report can carry, so one round trip checks each of them.
ChangeReport fullReport()
{
    ChangeReport report;
    report.path = "/home/ann/Downloads/a b.txt";
    report.kind = ChangeKind::MovedTo;
    report.timeNs = 1'700'000'000'123'456'789;
    report.pid = 4242;
    report.uid = 1000;
    report.executable = "/usr/bin/mv";
    // The explicit length 6 keeps the two embedded NULs; constructing from the literal alone would
    // stop at the first NUL and leave only "mv".
    report.commandLine = std::string("mv\0x\0y", 6);
    return report;
}

} // namespace

TEST(OriginProtocol, HelperMessagesRoundTrip)
{
    ChangeReport withheld;
    // Seven bytes: the five of "/srv/" and two bytes that are not valid UTF-8.
    withheld.path = std::string("/srv/\xff\xfe", 7); // not UTF-8: the protocol carries bytes
    withheld.kind = ChangeKind::Deleted;
    withheld.uid = 0;
    withheld.reason = Reason::OtherUser;

    // Covers each kind of helper message, with both empty and non-empty refusal lists and both
    // forms of overflow.
    const std::vector<HelperMessage> messages{
        fullReport(),
        withheld,
        Accepted{},
        Accepted{{RefusedPath{"/mnt/sub", "the kernel refused a filesystem mark on a subvolume (btrfs)"},
                  RefusedPath{"/run/user/1000/gvfs", "FUSE"}}},
        ErrorReply{"too many clients for this uid"},
        Overflow{true, 0},
        Overflow{false, 17},
    };
    for (const HelperMessage& message : messages) {
        // Every message must come back equal to what went in, so a field that encode writes but
        // the decoder drops fails here.
        const Bytes bytes = encode(message);
        const Decoded<HelperMessage> decoded = decodeHelperMessage(bytes);
        ASSERT_TRUE(decoded.value) << decoded.error;
        EXPECT_EQ(*decoded.value, message);
    }
}

TEST(OriginProtocol, RequestsRoundTripUpToSixteenPaths)
{
    std::vector<std::string> paths;
    // Builds exactly maxWatchPaths paths, the largest request allowed, while the single "/"
    // request covers the smallest.
    for (int i = 0; i < int(maxWatchPaths); ++i) {
        paths.push_back("/home/ann/folder " + std::to_string(i));
    }
    for (const RegisterRequest& request : {RegisterRequest{{"/"}}, RegisterRequest{paths}}) {
        const Decoded<RegisterRequest> decoded = decodeRequest(encode(request));
        ASSERT_TRUE(decoded.value) << decoded.error;
        EXPECT_EQ(*decoded.value, request);
    }
}

TEST(OriginProtocol, RequestsThatAreNotValidAreRefused)
{
    // Magic followed by the request type R, the start every case below builds on.
    const std::string header = "PWO1R";
    std::string seventeen = header;
    // Seventeen path fields, one more than the sixteen the round-trip test accepts.
    for (int i = 0; i < 17; ++i) {
        seventeen += field('p', "/p" + std::to_string(i));
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"magic only", "PWO1"},
        {"wrong magic", "PWO2R" + field('p', "/a")},
        {"unknown type", "PWO1Z" + field('p', "/a")},
        {"reply type from a client", "PWO1A"},
        {"no path", header},
        {"relative path", header + field('p', "home/ann")},
        {"empty path", header + field('p', "")},
        {"NUL in path", header + field('p', std::string("/a\0b", 4))},
        {"path too long", header + field('p', "/" + std::string(maxPathSize, 'a'))},
        {"seventeen paths", seventeen},
        {"length past the end", header + field('p', "/a", 3)},
        {"length near 4 GiB", header + field('p', "/a", 0xFFFFFFFFu)},
        {"truncated field header", header + std::string("p\x02\x00", 3)},
        {"larger than 64 KiB", header + field('p', "/a") + field('z', std::string(maxMessageSize, 'x'))},
    };
    // A refusal must give both no value and a non-empty reason, so a decoder that failed silently
    // would not pass.
    for (const auto& testCase : cases) {
        const Decoded<RegisterRequest> decoded = decodeRequest(bytesOf(testCase.bytes));
        EXPECT_FALSE(decoded.value) << testCase.what;
        EXPECT_FALSE(decoded.error.empty()) << testCase.what;
    }
}

TEST(OriginProtocol, UnknownFieldsAreSkipped)
{
    // The unknown 'q' field comes before the path, so this shows that skipping a field does not
    // stop parsing of the fields after it.
    const std::string request = "PWO1R" + field('q', "later") + field('p', "/a");
    const Decoded<RegisterRequest> decoded = decodeRequest(bytesOf(request));
    ASSERT_TRUE(decoded.value) << decoded.error;
    EXPECT_EQ(decoded.value->watchPaths, std::vector<std::string>{"/a"});

    // An unknown field at the very end of a report is skipped as well.
    const std::string report = "PWO1C" + field('P', "/a") + field('k', "c") + field('Z', "future");
    const Decoded<HelperMessage> message = decodeHelperMessage(bytesOf(report));
    ASSERT_TRUE(message.value) << message.error;
    EXPECT_EQ(std::get<ChangeReport>(*message.value).path, "/a");
}

TEST(OriginProtocol, HelperMessagesThatAreNotValidAreRefused)
{
    const std::string report = "PWO1C";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"unknown type", "PWO1Q"},
        {"report without path", report + field('k', "c")},
        {"report without kind", report + field('P', "/a")},
        {"unknown kind", report + field('P', "/a") + field('k', "z")},
        {"pid of 3 bytes", report + field('P', "/a") + field('k', "c") + field('i', "abc")},
        {"time of 4 bytes", report + field('P', "/a") + field('k', "c") + field('T', "abcd")},
        {"dropped count of 2 bytes", "PWO1O" + field('d', "ab")},
        {"refusal reason before its path", "PWO1A" + field('w', "why")},
        {"field past the end", report + field('P', "/a", 9)},
    };
    // Only the missing value is checked here; the reason text is checked for requests above.
    for (const auto& testCase : cases) {
        EXPECT_FALSE(decodeHelperMessage(bytesOf(testCase.bytes)).value) << testCase.what;
    }
}

TEST(OriginProtocol, LongCommandLinesAreCutToTheLimit)
{
    ChangeReport report = fullReport();
    // Exceeds the limit by 100 bytes; encode and decode together must give exactly
    // maxCommandLineSize bytes back.
    report.commandLine = std::string(maxCommandLineSize + 100, 'x');
    const Decoded<HelperMessage> decoded = decodeHelperMessage(encode(report));
    ASSERT_TRUE(decoded.value) << decoded.error;
    EXPECT_EQ(std::get<ChangeReport>(*decoded.value).commandLine->size(), maxCommandLineSize);
}

TEST(OriginPathPrefix, FoldersHoldPathsOnlyAtComponentBoundaries)
{
    const struct {
        const char* folder;
        const char* path;
        bool below;
    } cases[] = {
        {"/a/b", "/a/b", true}, {"/a/b", "/a/b/c", true},   {"/a/b", "/a/bc", false},  {"/a/b", "/a", false},
        {"/", "/x", true},      {"/a/b", "/a/b/c/d", true}, {"/a/b", "/A/b/c", false},
    };
    for (const auto& testCase : cases) {
        // A folder holds a path only when the path equals it or continues with '/', so "/a/bc" is
        // outside "/a/b"; the comparison is case-sensitive, and "/" holds every path.
        EXPECT_EQ(isAtOrBelow(testCase.folder, testCase.path), testCase.below)
            << testCase.folder << " " << testCase.path;
    }
    EXPECT_EQ(parentOf("/a/b/c"), "/a/b");
    // The parent of a top-level path is "/", not an empty string.
    EXPECT_EQ(parentOf("/a"), "/");
    // Every trailing slash is removed, yet the root alone stays "/".
    EXPECT_EQ(withoutTrailingSlash("/a/b//"), "/a/b");
    EXPECT_EQ(withoutTrailingSlash("/"), "/");
}
