#pragma once

#include <cstdint>
#include <string>

namespace origin {

/// A kernel file handle as fanotify reports it: the filesystem id, the handle type and its
/// opaque bytes. `key()` is all three in one string, for maps.
struct FileHandle {
    std::uint64_t fsid = 0;
    std::int32_t type = 0;
    std::string bytes;

    std::string key() const
    {
        std::string result(reinterpret_cast<const char*>(&fsid), sizeof fsid);
        result.append(reinterpret_cast<const char*>(&type), sizeof type);
        result += bytes;
        return result;
    }
    bool isValid() const { return !bytes.empty(); }
};

} // namespace origin
