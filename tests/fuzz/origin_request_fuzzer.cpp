// Fuzzes the origin helper's request decoder, which reads what any local user sends to a root
// process: no crash or read past the packet, every accepted request within the protocol's limits,
// and what was accepted encodes to a packet that decodes to the same request.

#include "origin/Protocol.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace {

bool isWellFormedPath(const std::string& path)
{
    return !path.empty() && path.size() <= origin::maxPathSize && path.front() == '/' &&
           path.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> packet(data, size);
    const origin::Decoded<origin::RegisterRequest> decoded = origin::decodeRequest(packet);
    if (!decoded.value) {
        check(!decoded.error.empty(), "a refused request says why");
        return 0;
    }
    const origin::RegisterRequest& request = *decoded.value;
    check(decoded.error.empty(), "an accepted request carries no error");
    check(!request.watchPaths.empty() && request.watchPaths.size() <= origin::maxWatchPaths, "1 to 16 watch paths");
    check(std::all_of(request.watchPaths.begin(), request.watchPaths.end(), isWellFormedPath),
          "every watch path absolute, non-empty, within the limit and without NUL");

    // Re-encoding keeps only the paths, so it is never longer than what was accepted.
    const origin::Bytes encoded = origin::encode(request);
    check(encoded.size() <= size, "the re-encoded request is no longer than the packet");
    const origin::Decoded<origin::RegisterRequest> again = origin::decodeRequest(encoded);
    check(again.value.has_value(), "the re-encoded request is accepted");
    check(*again.value == request, "the re-encoded request decodes to the same paths");

    // A client's request is never taken for a message from the helper.
    check(!origin::decodeHelperMessage(packet).value.has_value(), "a request is no helper message");
    return 0;
}
