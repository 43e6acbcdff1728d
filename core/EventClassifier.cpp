#include "core/EventClassifier.h"

EventClassifier::EventClassifier(const Clock& clock, QStringList trashMarkers)
    : m_clock(clock)
    , m_trashMarkers(std::move(trashMarkers))
{
}

void EventClassifier::classifyBatch(const RawBatch& batch, FileEventSink& sink)
{
    for (const RawRecord& record : batch) {
        classifyRecord(record.path, record.flags, record.origins, sink);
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
        classifyRenameHalf(pathBytes, origins, now, sink);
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

void EventClassifier::classifyRenameHalf(const QByteArray& pathBytes, const EventOrigins& origins, const QDateTime& now,
                                         FileEventSink& sink)
{
    const qint64 seconds = localClockSecondsOf(now);
    FileEvent half = FileEvent::fromBytes(pathBytes, EventKind::Renamed, now, origins);
    if (isTrashPath(half.path)) {
        // Clear the state before reporting: an action may take long (a modal alert).
        const QByteArray waiting = std::exchange(m_pendingRenameBytes, QByteArray());
        const EventOrigins waitingOrigins = std::exchange(m_pendingRenameOrigins, EventOrigins());
        m_renamePending = false;
        half.kind = EventKind::MovedToTrash;
        sink.handleFileEvent(half);
        if (!waiting.isEmpty()) {
            sink.handleFileEvent(FileEvent::fromBytes(waiting, EventKind::MovedToTrash, now, waitingOrigins));
        }
        return;
    }
    if (!m_renamePending || seconds - m_pendingRenameTime > 1) {
        m_pendingRenameBytes = pathBytes;
        m_pendingRenameOrigins = origins;
        m_pendingRenameTime = seconds;
        m_renamePending = true;
        return;
    }
    const QByteArray waiting = std::exchange(m_pendingRenameBytes, QByteArray());
    const EventOrigins waitingOrigins = std::exchange(m_pendingRenameOrigins, EventOrigins());
    m_renamePending = false;
    sink.handleFileEvent(FileEvent::fromBytes(waiting, EventKind::Renamed, now, waitingOrigins));
    sink.handleFileEvent(half);
}
