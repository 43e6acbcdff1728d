#pragma once

#include "core/EventClassifier.h"
#include "core/FileEventSink.h"
#include "core/WatchPaths.h"
#include "platform/ModalTracker.h"
#include "watch/EventSource.h"
#include "watch/RecordBatcher.h"
#include "watch/WatchStatusView.h"

#include <QObject>

#include <memory>

/// Starts and stops watching the watch paths, and delivers the event source's batches to the
/// classifier on the main thread: only from the event loop, never while a modal dialog is open,
/// and never while a delivery is running (records then wait and go with the next delivery). A
/// large delivery is classified in slices, in order, each from its own turn of the event loop,
/// so the main thread stays responsive however many records come.
class Watcher : public QObject {
    Q_OBJECT
public:
    Watcher(const WatchPathList& paths, EventClassifier& classifier, FileEventSink& sink, ModalTracker& modalTracker,
            WatchStatusView& view, EventSourceFactory sourceFactory, QObject* parent = nullptr);
    ~Watcher() override;

    /// Starts watching a copy of the current watch paths. An empty list, or a source that cannot
    /// be made, starts nothing and shows nothing; a source that does not start ends stopped, its
    /// reason shown as a warning. A start that succeeds clears the warning.
    void startWatching();
    /// Stops watching, dropping records not yet delivered, and shows the stopped state.
    void stopWatching();
    /// Stops and starts again over the current watch paths, when watching.
    void restartIfWatching();
    /// True between a start that succeeded and the next stop.
    bool isWatching() const { return m_isWatching; }
    /// True while records wait for delivery (a modal dialog is open, a delivery runs, or the
    /// rest of a sliced delivery waits for its turn).
    bool hasWaitingRecords() const { return !m_waiting.isEmpty() || m_nextInDelivery < m_inDelivery.size(); }
    /// True while the delivery being handled has records after the one being classified now
    /// (records that came after the delivery began go with the next one).
    bool deliveryHasRecordsLeft() const { return m_recordsLeftInStep > 0 || m_nextInDelivery < m_inDelivery.size(); }

signals:
    /// Every folder that existed under the watch paths at the start is now watched.
    void watchesEstablished();
    /// The records of one delivery have all been classified, or the rest was dropped by a stop.
    void deliveryEnded();
    /// Watching ended on a failure of the source (shown as a warning, with the stopped state);
    /// records it handed over before are still delivered.
    void watchingFailed(const WatchWarning& warning);

private:
    void onBatchReady(const RawBatch& batch);
    void onSourceFailed(const WatchWarning& warning);
    void scheduleDelivery();
    void deliverWaitingRecords();
    void classifyNextRecords();

    const WatchPathList& m_paths;
    EventClassifier& m_classifier;
    FileEventSink& m_sink;
    ModalTracker& m_modalTracker;
    WatchStatusView& m_view;
    EventSourceFactory m_sourceFactory;

    std::unique_ptr<EventSource> m_source;
    bool m_isWatching = false;
    RecordBatcher m_waiting;
    /// The batch being classified, slice by slice, and where the next slice begins.
    RawBatch m_inDelivery;
    std::size_t m_nextInDelivery = 0;
    /// Records of the step being classified after the one being classified now.
    std::size_t m_recordsLeftInStep = 0;
    bool m_deliveryScheduled = false;
    bool m_delivering = false;
};
