#include "core/EventClassifier.h"

#include "core/LineReader.h"

EventClassifier::EventClassifier(const Clock& clock, QStringList trashMarkers)
    : m_clock(clock)
    , m_trashMarkers(std::move(trashMarkers))
{
}

void EventClassifier::classifyBatch(const RawBatch& batch, FileEventSink& sink)
{
    for (const RawRecord& record : batch) {
        if (!record.path) {
            continue;
        }
        classifyRecord(decodeUtf8Leniently(*record.path), record.flags, sink);
    }
}

bool EventClassifier::isTrashPath(QStringView path) const
{
    for (const QString& marker : m_trashMarkers) {
        if (path.contains(marker)) {
            return true;
        }
    }
    return false;
}

void EventClassifier::classifyRecord(const QString& path, quint32 flags, FileEventSink& sink)
{
    // One record may carry several bits; each gives its event, always in this order.
    if (flags & RecordFlag::Created) {
        sink.handleFileEvent(path, EventKind::Created);
    }
    if (flags & RecordFlag::Removed) {
        sink.handleFileEvent(path, EventKind::Deleted);
    }
    if (flags & RecordFlag::Renamed) {
        classifyRenameHalf(path, sink);
    }
    if (flags & RecordFlag::ChangeOwner) {
        sink.handleFileEvent(path, EventKind::ChangedOwner);
    }
    if (flags & (RecordFlag::InodeMetaMod | RecordFlag::Modified)) {
        sink.handleFileEvent(path, EventKind::Modified);
    }
    if (flags & RecordFlag::Mount) {
        sink.handleFileEvent(path, EventKind::VolumeMounted);
    }
    if (flags & RecordFlag::Unmount) {
        sink.handleFileEvent(path, EventKind::VolumeUnmounted);
    }
}

void EventClassifier::classifyRenameHalf(const QString& path, FileEventSink& sink)
{
    const qint64 now = m_clock.localClockSeconds();
    if (isTrashPath(path)) {
        // Clear the state before reporting: an action may take long (a modal alert).
        const QString waiting = std::exchange(m_pendingRenamePath, QString());
        m_renamePending = false;
        sink.handleFileEvent(path, EventKind::MovedToTrash);
        if (!waiting.isEmpty()) {
            sink.handleFileEvent(waiting, EventKind::MovedToTrash);
        }
        return;
    }
    if (!m_renamePending || now - m_pendingRenameTime > 1) {
        m_pendingRenamePath = path;
        m_pendingRenameTime = now;
        m_renamePending = true;
        return;
    }
    const QString waiting = std::exchange(m_pendingRenamePath, QString());
    m_renamePending = false;
    sink.handleFileEvent(waiting, EventKind::Renamed);
    sink.handleFileEvent(path, EventKind::Renamed);
}
