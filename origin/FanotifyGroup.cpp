/*
 * Turns the raw fanotify interface into the helper's terms: the constructor makes one group that
 * reports folder handle and name, object handle and a pidfd per event, the mark calls add or
 * remove whole-filesystem marks, and `parse` splits a read buffer into `FanotifyEvent`s. Parsing
 * walks each event's metadata, then its info records, routing each record by type into the folder
 * and name, the object or the pidfd. Every length is checked against what is left of the buffer,
 * so a malformed length ends parsing early instead of reading past the end.
 */
#include "origin/FanotifyGroup.h"

#include "platform/ErrorText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace origin {
namespace {

/// A file handle record (FID, DFID or DFID_NAME) as laid out after its info header.
struct HandleRecord {
    FileHandle handle;
    std::string name;
};

// Layout after the info header: the fsid, a `file_handle` header giving `handle_bytes` and
// `handle_type`, the handle bytes, then, for DFID_NAME only, the entry name. Returns false when
// the record is too short for the fixed part or the claimed handle overruns it.
bool readHandleRecord(std::span<const std::uint8_t> record, bool withName, HandleRecord& out)
{
    constexpr std::size_t fixed = sizeof(fanotify_event_info_header) + sizeof(__kernel_fsid_t);
    if (record.size() < fixed + sizeof(file_handle)) {
        return false;
    }
    std::memcpy(&out.handle.fsid, record.data() + sizeof(fanotify_event_info_header), sizeof out.handle.fsid);
    file_handle header{};
    std::memcpy(&header, record.data() + fixed, sizeof header);
    const std::size_t handleStart = fixed + sizeof(file_handle);
    // No underflow here: the check above guarantees `record.size() >= handleStart`.
    if (header.handle_bytes > record.size() - handleStart) {
        return false;
    }
    out.handle.type = header.handle_type;
    out.handle.bytes.assign(reinterpret_cast<const char*>(record.data() + handleStart), header.handle_bytes);
    if (withName) {
        const std::span<const std::uint8_t> rest = record.subspan(handleStart + header.handle_bytes);
        // The name ends at its NUL inside the record's padding; with no NUL it takes the rest of
        // the record.
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
        out.name.assign(reinterpret_cast<const char*>(rest.data()), end ? std::size_t(end - rest.data()) : rest.size());
    }
    return true;
}

void readInfoRecords(std::span<const std::uint8_t> records, FanotifyEvent& event)
{
    while (records.size() >= sizeof(fanotify_event_info_header)) {
        fanotify_event_info_header header{};
        std::memcpy(&header, records.data(), sizeof header);
        // A `len` below the header size would never advance the span (0 would loop forever), and
        // one past the end would overrun, so either ends the walk.
        if (header.len < sizeof header || header.len > records.size()) {
            return;
        }
        const std::span<const std::uint8_t> record = records.first(header.len);
        HandleRecord handle;
        switch (header.info_type) {
        // A later record of the same type overwrites the earlier one.
        case FAN_EVENT_INFO_TYPE_DFID_NAME:
            if (readHandleRecord(record, true, handle)) {
                event.folder = std::move(handle.handle);
                event.name = std::move(handle.name);
            }
            break;
        case FAN_EVENT_INFO_TYPE_DFID:
            if (readHandleRecord(record, false, handle)) {
                event.folder = std::move(handle.handle);
            }
            break;
        case FAN_EVENT_INFO_TYPE_FID:
            if (readHandleRecord(record, false, handle)) {
                event.object = std::move(handle.handle);
            }
            break;
        case FAN_EVENT_INFO_TYPE_PIDFD:
            if (record.size() >= sizeof(fanotify_event_info_pidfd)) {
                fanotify_event_info_pidfd info{};
                std::memcpy(&info, record.data(), sizeof info);
                // Only a non-negative value is a descriptor and is owned from here on; FAN_EPIDFD
                // sets `pidfdFailed`, and any other negative value leaves both unset.
                if (info.pidfd >= 0) {
                    event.pidfd.reset(info.pidfd);
                }
                event.pidfdFailed = info.pidfd == FAN_EPIDFD;
            }
            break;
        default:
            break;
        }
        records = records.subspan(header.len);
    }
}

} // namespace

// FAN_NONBLOCK makes an empty queue read fail with EAGAIN, which the reader treats as "nothing
// left"; errno is captured at once, before anything can change it.
FanotifyGroup::FanotifyGroup()
    : m_fd(fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_REPORT_FID | FAN_REPORT_PIDFD |
                             FAN_UNLIMITED_QUEUE | FAN_CLOEXEC | FAN_NONBLOCK,
                         O_RDONLY | O_LARGEFILE | O_CLOEXEC))
{
    if (!m_fd.isValid()) {
        m_error = errorText(errno);
    }
}

int FanotifyGroup::markFilesystem(int folderFd, std::uint64_t events)
{
    if (fanotify_mark(m_fd.get(), FAN_MARK_ADD | FAN_MARK_FILESYSTEM, events, folderFd, nullptr) != 0) {
        return errno;
    }
    return 0;
}

int FanotifyGroup::unmarkFilesystem(int folderFd, std::uint64_t events)
{
    if (fanotify_mark(m_fd.get(), FAN_MARK_REMOVE | FAN_MARK_FILESYSTEM, events, folderFd, nullptr) != 0) {
        return errno;
    }
    return 0;
}

std::vector<FanotifyEvent> FanotifyGroup::parse(std::span<const std::uint8_t> buffer, std::int64_t timeNs)
{
    std::vector<FanotifyEvent> events;
    while (buffer.size() >= sizeof(fanotify_event_metadata)) {
        fanotify_event_metadata metadata{};
        std::memcpy(&metadata, buffer.data(), sizeof metadata);
        // A bad length or metadata version stops the walk; the events already parsed are still
        // returned.
        if (metadata.event_len < sizeof metadata || metadata.event_len > buffer.size() ||
            metadata.vers != FANOTIFY_METADATA_VERSION) {
            break;
        }
        FanotifyEvent event;
        event.mask = metadata.mask;
        event.pid = metadata.pid;
        event.timeNs = timeNs;
        // FID groups report no descriptor; close one anyway should a kernel send it.
        if (metadata.fd >= 0) {
            ::close(metadata.fd);
        }
        // The info records lie between `metadata_len` and `event_len` of this event.
        readInfoRecords(buffer.subspan(metadata.metadata_len, metadata.event_len - metadata.metadata_len), event);
        events.push_back(std::move(event));
        buffer = buffer.subspan(metadata.event_len);
    }
    return events;
}

} // namespace origin
