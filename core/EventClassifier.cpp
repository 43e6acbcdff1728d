#include "core/EventClassifier.h"

EventClassifier::EventClassifier(const Clock& clock)
    : m_clock(clock)
{
}

void EventClassifier::classifyBatch(const RawBatch& batch, FileEventSink& sink)
{
    for (const RawRecord& record : batch) {
        classifyRecord(record.path, record.flags, record.origins, sink);
    }
}

void EventClassifier::classifyRecord(const QByteArray& pathBytes, quint32 flags, const EventOrigins& origins,
                                     FileEventSink& sink)
{
    // One reading of the clock stamps every event of the record.
    const QDateTime now = m_clock.now();
    const auto report = [&](EventKind kind) {
        sink.handleFileEvent(FileEvent::fromBytes(pathBytes, kind, now, origins));
    };
    // One record may carry several bits; each gives its event, always in this order.
    if (flags & RecordFlag::Created) {
        report(EventKind::Created);
    }
    if (flags & RecordFlag::Deleted) {
        report(EventKind::Deleted);
    }
    if (flags & RecordFlag::Renamed) {
        classifyRenameHalf(pathBytes, flags, origins, now, sink);
    }
    if (flags & RecordFlag::OwnerChanged) {
        report(EventKind::ChangedOwner);
    }
    if (flags & (RecordFlag::AttributesChanged | RecordFlag::ContentModified)) {
        report(EventKind::Modified);
    }
    if (flags & RecordFlag::Mounted) {
        report(EventKind::VolumeMounted);
    }
    if (flags & RecordFlag::Unmounted) {
        report(EventKind::VolumeUnmounted);
    }
}

FileEvent EventClassifier::takeWaitingHalf(EventKind kind, const QDateTime& now)
{
    // The state is cleared before anything is reported: an action may take long (a modal alert).
    const QByteArray waiting = std::exchange(m_pendingRenameBytes, QByteArray());
    const EventOrigins waitingOrigins = std::exchange(m_pendingRenameOrigins, EventOrigins());
    m_renamePending = false;
    return FileEvent::fromBytes(waiting, kind, now, waitingOrigins);
}

void EventClassifier::classifyRenameHalf(const QByteArray& pathBytes, quint32 flags, const EventOrigins& origins,
                                         const QDateTime& now, FileEventSink& sink)
{
    const qint64 seconds = localClockSecondsOf(now);
    const bool pairsWithWaiting = m_renamePending && seconds - m_pendingRenameTime <= 1;
    FileEvent half = FileEvent::fromBytes(pathBytes, EventKind::Renamed, now, origins);
    if (flags & RecordFlag::InTrash) {
        const bool hadWaiting = m_renamePending;
        const FileEvent waiting = takeWaitingHalf(EventKind::MovedToTrash, now);
        half.kind = EventKind::MovedToTrash;
        sink.handleFileEvent(half);
        if (hadWaiting) {
            sink.handleFileEvent(waiting);
        }
        return;
    }
    if (flags & (RecordFlag::NameCreated | RecordFlag::NameReplaced)) {
        // A second half: after the two halves, what its new name is. Without its first half
        // (which went to the Trash's handling, or was lost), the new name alone is reported:
        // never a half left waiting for an unrelated move.
        if (m_renamePending) {
            const FileEvent waiting = takeWaitingHalf(EventKind::Renamed, now);
            sink.handleFileEvent(waiting);
            if (pairsWithWaiting) {
                sink.handleFileEvent(half);
            }
        }
        half.kind = (flags & RecordFlag::NameReplaced) ? EventKind::Modified : EventKind::Created;
        sink.handleFileEvent(half);
        return;
    }
    if (pairsWithWaiting) {
        const FileEvent waiting = takeWaitingHalf(EventKind::Renamed, now);
        sink.handleFileEvent(waiting);
        sink.handleFileEvent(half);
        return;
    }
    if (m_renamePending) {
        // Waited too long for its second half: said alone, never dropped.
        sink.handleFileEvent(takeWaitingHalf(EventKind::Renamed, now));
    }
    m_pendingRenameBytes = pathBytes;
    m_pendingRenameOrigins = origins;
    m_pendingRenameTime = seconds;
    m_renamePending = true;
}
