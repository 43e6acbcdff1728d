#pragma once

#include "core/RawRecord.h"
#include "core/WatchPaths.h"
#include "watch/OriginState.h"
#include "watch/WatchWarning.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

/// A source of file-system activity under a list of watch paths. It reports from `start` until
/// it is destroyed; destroying it stops it and drops what it has not yet handed over. Its
/// signals are emitted on the thread that owns it, from that thread's event loop.
class EventSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Starts reporting the activity under `paths` from now on. False when nothing was started;
    /// the reason has then been raised as a warning.
    virtual bool start(const WatchPathList& paths) = 0;

signals:
    /// One batch of records, gathered for about the latency after its first record.
    void batchReady(const RawBatch& batch);
    /// Something the user should know: not everything under the watch paths is watched, events
    /// were lost and looked for again, or nothing could be watched (raised from `start` itself).
    void warningRaised(const WatchWarning& warning);
    /// Every folder that existed under the watch paths at the start is now watched.
    void scanFinished();
    /// Watching ended on a failure after it had started; nothing more comes from this source. The
    /// batches it handed over before come first.
    void failed(const WatchWarning& warning);
    /// pathwarden-origin came, went or refused: whether events name the process behind them.
    void originStateChanged(const OriginState& state);
};

/// Makes a fresh event source for each start of watching; nullptr when none can be made.
using EventSourceFactory = std::function<std::unique_ptr<EventSource>()>;
