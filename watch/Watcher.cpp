#include "watch/Watcher.h"

#include <QElapsedTimer>

namespace {

/// How long one slice of a delivery may keep the main thread, well under the 50 ms after which
/// a user notices; records are classified in steps of this many between looks at the clock.
constexpr qint64 SliceBudgetMs = 20;
constexpr std::size_t RecordsPerStep = 64;

} // namespace

Watcher::Watcher(const WatchPathList& paths, EventClassifier& classifier, FileEventSink& sink,
                 ModalTracker& modalTracker, WatchStatusView& view, EventSourceFactory sourceFactory, QObject* parent)
    : QObject(parent)
    , m_paths(paths)
    , m_classifier(classifier)
    , m_sink(sink)
    , m_modalTracker(modalTracker)
    , m_view(view)
    , m_sourceFactory(std::move(sourceFactory))
{
    connect(&m_modalTracker, &ModalTracker::modalDialogsClosed, this, &Watcher::scheduleDelivery);
}

Watcher::~Watcher() = default;

void Watcher::startWatching()
{
    if (m_source || m_paths.isEmpty()) {
        return;
    }
    std::unique_ptr<EventSource> source = m_sourceFactory ? m_sourceFactory() : nullptr;
    if (!source) {
        return;
    }
    connect(source.get(), &EventSource::batchReady, this, &Watcher::onBatchReady);
    connect(source.get(), &EventSource::warningRaised, this,
            [this](const WatchWarning& warning) { m_view.showWarning(warning); });
    connect(source.get(), &EventSource::scanFinished, this, &Watcher::watchesEstablished);
    connect(source.get(), &EventSource::failed, this, &Watcher::onSourceFailed);
    connect(source.get(), &EventSource::originStateChanged, this,
            [this](const OriginState& state) { m_view.showOriginState(state); });
    m_source = std::move(source);
    if (!m_source->start(m_paths)) {
        stopWatching(); // the reason stays in the tool tip
        return;
    }
    m_isWatching = true;
    // Warnings of the new source come later, through the event loop.
    m_view.clearWarning();
    m_view.showWatchState(WatchState::Watching);
}

void Watcher::stopWatching()
{
    m_source.reset();
    m_waiting.clear();
    // The rest of a sliced delivery goes too; a slice being classified keeps its own copy.
    const bool deliveryDropped = m_nextInDelivery < m_inDelivery.size();
    m_inDelivery.clear();
    m_nextInDelivery = 0;
    if (deliveryDropped) {
        emit deliveryEnded();
    }
    m_isWatching = false;
    m_view.showWatchState(WatchState::Stopped);
}

void Watcher::restartIfWatching()
{
    if (m_isWatching) {
        stopWatching();
        startWatching();
    }
}

void Watcher::onSourceFailed(const WatchWarning& warning)
{
    m_view.showWarning(warning);
    // The source is inside its own signal: it goes once that returns. What it handed over before
    // it failed still waits for delivery.
    EventSource* const failed = m_source.release();
    failed->setParent(this);
    failed->deleteLater();
    m_isWatching = false;
    m_view.showWatchState(WatchState::Stopped);
    emit watchingFailed(warning);
}

void Watcher::onBatchReady(const RawBatch& batch)
{
    m_waiting.addMergedBatch(batch);
    scheduleDelivery();
}

void Watcher::scheduleDelivery()
{
    // Delivered from a fresh turn of the event loop, never from inside the source's signal, so
    // that an action may stop or restart watching while it runs.
    if (!m_deliveryScheduled && hasWaitingRecords()) {
        m_deliveryScheduled = true;
        QMetaObject::invokeMethod(this, &Watcher::deliverWaitingRecords, Qt::QueuedConnection);
    }
}

void Watcher::deliverWaitingRecords()
{
    m_deliveryScheduled = false;
    if (m_delivering) {
        return; // the running delivery takes these when it returns
    }
    m_delivering = true;
    QElapsedTimer slice;
    slice.start();
    while (hasWaitingRecords() && !m_modalTracker.isModalOpen() && slice.elapsed() < SliceBudgetMs) {
        if (m_nextInDelivery >= m_inDelivery.size()) {
            m_inDelivery = m_waiting.take();
            m_nextInDelivery = 0;
        }
        classifyNextRecords();
    }
    m_delivering = false;
    // The rest goes from the next turn of the event loop, after what waits there already; after
    // a modal dialog, from its closing.
    if (!m_modalTracker.isModalOpen()) {
        scheduleDelivery();
    }
}

void Watcher::classifyNextRecords()
{
    const std::size_t end = std::min(m_inDelivery.size(), m_nextInDelivery + RecordsPerStep);
    const RawBatch step(m_inDelivery.begin() + std::ptrdiff_t(m_nextInDelivery),
                        m_inDelivery.begin() + std::ptrdiff_t(end));
    m_nextInDelivery = end;
    const bool last = end == m_inDelivery.size();
    if (last) {
        m_inDelivery.clear();
        m_nextInDelivery = 0;
    }
    // A record at a time, so that an action knows whether more of its delivery follows.
    for (std::size_t i = 0; i < step.size(); ++i) {
        m_recordsLeftInStep = step.size() - i - 1;
        m_classifier.classifyBatch(RawBatch(step.begin() + std::ptrdiff_t(i), step.begin() + std::ptrdiff_t(i + 1)),
                                   m_sink);
    }
    m_recordsLeftInStep = 0;
    if (last) {
        emit deliveryEnded();
    }
}
