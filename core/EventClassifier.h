#pragma once

#include "core/Clock.h"
#include "core/FileEventSink.h"
#include "core/LineReader.h"
#include "core/RawRecord.h"

#include <QString>
#include <QStringList>

/// Turns raw records into events and pairs the two halves of a rename. The pairing state lives
/// as long as the classifier, across stops and starts of watching.
class EventClassifier {
public:
    EventClassifier(const Clock& clock, QStringList trashMarkers);

    /// Reports the events of every record of `batch`, in order, to `sink`.
    void classifyBatch(const RawBatch& batch, FileEventSink& sink);

    /// True when `path` lies inside a Trash folder.
    bool isTrashPath(QStringView path) const;

    QString pendingRenamePath() const { return decodeUtf8Leniently(m_pendingRenameBytes); }
    qint64 pendingRenameTime() const { return m_pendingRenameTime; }
    bool renamePending() const { return m_renamePending; }

private:
    void classifyRecord(const QByteArray& pathBytes, quint32 flags, const EventOrigins& origins, FileEventSink& sink);
    void classifyRenameHalf(const QByteArray& pathBytes, const EventOrigins& origins, const QDateTime& now,
                            FileEventSink& sink);

    const Clock& m_clock;
    const QStringList m_trashMarkers;
    /// The first half of a rename, as the kernel gave its path.
    QByteArray m_pendingRenameBytes;
    EventOrigins m_pendingRenameOrigins;
    qint64 m_pendingRenameTime = 0;
    bool m_renamePending = false;
};
