#pragma once

#include "core/Clock.h"
#include "core/FileEvent.h"
#include "core/FileEventSink.h"
#include "core/LineReader.h"
#include "core/RawRecord.h"

#include <QString>

/// Turns raw records into events and pairs the two halves of a rename. The pairing state lives
/// as long as the classifier, across stops and starts of watching. What is a Trash, and whether a
/// rename's new name came into being or replaced an entry, the event source says in the halves'
/// flags.
class EventClassifier {
public:
    explicit EventClassifier(const Clock& clock);

    /// Reports the events of every record of `batch`, in order, to `sink`.
    void classifyBatch(const RawBatch& batch, FileEventSink& sink);

    QString pendingRenamePath() const { return decodeUtf8Leniently(m_pendingRenameBytes); }
    qint64 pendingRenameTime() const { return m_pendingRenameTime; }
    bool renamePending() const { return m_renamePending; }

private:
    void classifyRecord(const QByteArray& pathBytes, quint32 flags, const EventOrigins& origins, FileEventSink& sink);
    void classifyRenameHalf(const QByteArray& pathBytes, quint32 flags, const EventOrigins& origins,
                            const QDateTime& now, FileEventSink& sink);
    /// The waiting first half, taken out of waiting.
    FileEvent takeWaitingHalf(EventKind kind, const QDateTime& now);

    const Clock& m_clock;
    /// The first half of a rename, as the kernel gave its path.
    QByteArray m_pendingRenameBytes;
    EventOrigins m_pendingRenameOrigins;
    qint64 m_pendingRenameTime = 0;
    bool m_renamePending = false;
};
