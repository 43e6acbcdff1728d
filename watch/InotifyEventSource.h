#pragma once

#include "watch/EventSource.h"
#include "watch/InotifyWorker.h"

#include <QThread>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

/// The event source of Linux: one inotify instance over every folder under the watch paths,
/// read by a worker thread. Batches are handed to the owning thread through its event queue.
class InotifyEventSource final : public EventSource, private InotifyWorker::Output {
    Q_OBJECT
public:
    /// `latency` is how long the first record of a batch waits for more; `originSocket` is
    /// pathwarden-origin's socket (none: events carry no origin); `dataFolder` holds the user's
    /// home Trash (none: the one the environment names).
    explicit InotifyEventSource(std::chrono::milliseconds latency = std::chrono::milliseconds(1000),
                                std::string originSocket = {}, std::string dataFolder = {},
                                QObject* parent = nullptr);
    /// Stops the worker; batches not yet handed over are dropped.
    ~InotifyEventSource() override;

    bool start(const WatchPathList& paths) override;

private:
    void handOverBatch(RawBatch batch) override;
    void handOverWarning(const WatchWarning& warning) override;
    void handOverScanFinished() override;
    void handOverFailure(const WatchWarning& warning) override;
    void handOverOriginState(const OriginState& state) override;
    void emitReadyBatches();

    const std::chrono::milliseconds m_latency;
    const std::string m_originSocket;
    const std::string m_dataFolder;
    std::unique_ptr<InotifyWorker> m_worker;
    std::unique_ptr<QThread> m_thread;

    std::mutex m_readyMutex;
    std::deque<RawBatch> m_readyBatches;
};

/// A factory of inotify event sources with the given latency, which ask pathwarden-origin at
/// `originSocket` (when given) for the process behind each change, and take the home Trash from
/// `dataFolder` (when given).
EventSourceFactory inotifyEventSourceFactory(std::chrono::milliseconds latency = std::chrono::milliseconds(1000),
                                             const std::string& originSocket = {}, const std::string& dataFolder = {});
