/*
 * Bridges the inotify worker thread and the thread that owns this object. `start` builds and opens
 * an `InotifyWorker`, then runs it on a QThread named "inotify". The worker calls the `handOver`
 * methods from its own thread, and each one queues a signal onto the owner's event queue. Batches
 * go through a deque guarded by a mutex, so a run of them costs one queued call. The destructor
 * asks the worker to stop and waits for its thread.
 */
#include "watch/InotifyEventSource.h"

InotifyEventSource::InotifyEventSource(std::chrono::milliseconds latency, std::string originSocket,
                                       std::string dataFolder, QObject* parent)
    : EventSource(parent)
    , m_latency(latency)
    , m_originSocket(std::move(originSocket))
    , m_dataFolder(std::move(dataFolder))
{
}

InotifyEventSource::~InotifyEventSource()
{
    if (m_thread) {
        m_worker->requestStop();
        m_thread->wait();
    }
}

bool InotifyEventSource::start(const WatchPathList& paths)
{
    // A second start is refused while the first worker's thread exists.
    if (m_thread) {
        return false;
    }
    InotifyWorker::Output& output = *this;
    auto worker = std::make_unique<InotifyWorker>(paths, m_latency, output, m_originSocket, m_dataFolder);
    WatchWarning failure;
    // When opening fails, the warning is emitted, the worker is destroyed and no thread is made.
    if (!worker->open(failure)) {
        emit warningRaised(failure);
        return false;
    }
    m_worker = std::move(worker);
    // The thread holds only a raw pointer to the worker; the destructor waits for the thread
    // before `m_worker` is destroyed.
    m_thread.reset(QThread::create([worker = m_worker.get()] { worker->run(); }));
    m_thread->setObjectName(QStringLiteral("inotify"));
    m_thread->start();
    return true;
}

void InotifyEventSource::handOverBatch(RawBatch batch)
{
    bool wasEmpty = false;
    {
        const std::lock_guard lock(m_readyMutex);
        // A deque that is not empty means an `emitReadyBatches` call is already queued, and that
        // call will take this batch too.
        wasEmpty = m_readyBatches.empty();
        m_readyBatches.push_back(std::move(batch));
    }
    // One wake-up per run of batches; the owning thread takes all that are ready.
    if (wasEmpty) {
        QMetaObject::invokeMethod(this, &InotifyEventSource::emitReadyBatches, Qt::QueuedConnection);
    }
}

void InotifyEventSource::handOverWarning(const WatchWarning& warning)
{
    QMetaObject::invokeMethod(
        this, [this, warning] { emit warningRaised(warning); }, Qt::QueuedConnection);
}

void InotifyEventSource::handOverScanFinished()
{
    QMetaObject::invokeMethod(
        this, [this] { emit scanFinished(); }, Qt::QueuedConnection);
}

void InotifyEventSource::handOverFailure(const WatchWarning& warning)
{
    // Queued after the batches handed over before it, so they are delivered first.
    QMetaObject::invokeMethod(
        this, [this, warning] { emit failed(warning); }, Qt::QueuedConnection);
}

void InotifyEventSource::handOverOriginState(const OriginState& state)
{
    OriginState said = state;
    said.socketPath = m_originSocket;
    QMetaObject::invokeMethod(
        this, [this, said] { emit originStateChanged(said); }, Qt::QueuedConnection);
}

void InotifyEventSource::emitReadyBatches()
{
    std::deque<RawBatch> batches;
    {
        const std::lock_guard lock(m_readyMutex);
        // The deque is swapped out so the signals are emitted without holding the lock. A batch
        // handed over after the swap finds the deque empty and queues another call.
        batches.swap(m_readyBatches);
    }
    for (const RawBatch& batch : batches) {
        emit batchReady(batch);
    }
}

EventSourceFactory inotifyEventSourceFactory(std::chrono::milliseconds latency, const std::string& originSocket,
                                             const std::string& dataFolder)
{
    return [latency, originSocket, dataFolder]() -> std::unique_ptr<EventSource> {
        return std::make_unique<InotifyEventSource>(latency, originSocket, dataFolder);
    };
}
