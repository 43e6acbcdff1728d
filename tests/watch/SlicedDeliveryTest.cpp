/*
 * Checks how a Watcher delivers one very large batch of raw records to its sink. The delivery is
 * cut into parts so the Qt event loop can run between them, and the records keep their order.
 * While a modal dialog is open the rest of the delivery is held back, and a stop between parts
 * drops what remains. HandedSource is injected through the Watcher's source factory so each test
 * can emit a batch directly; SlowSink records every path and busy-waits a little per event so a
 * delivery takes measurable time. Each test hooks SlowSink::onEvent to act at a chosen delivered
 * count.
 */
#include "core/Clock.h"
#include "core/EventClassifier.h"
#include "platform/ModalTracker.h"
#include "watch/Watcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

namespace {

// The limit is generous because 20000 events at about 20 microseconds of busy work each already
// take some 0.4 s, before classification and slicing overhead.
constexpr int WaitMs = 60000;

/// A source whose batches the test hands over.
class HandedSource final : public EventSource {
public:
    // Starting never fails and watches nothing; batches reach the Watcher only through handOver.
    bool start(const WatchPathList&) override { return true; }
    void handOver(const RawBatch& batch) { emit batchReady(batch); }
};

/// Records every event; each takes a little while, as a rule's action does.
class SlowSink final : public FileEventSink {
public:
    void handleFileEvent(const FileEvent& event) override
    {
        paths.append(event.path);
        QElapsedTimer busy;
        busy.start();
        // Spins for 20000 ns instead of sleeping, so the main thread stays occupied; only the
        // Watcher's own slicing can then let queued calls run between events.
        while (busy.nsecsElapsed() < 20000) {
        }
        if (onEvent) {
            // Passes the count delivered so far, this event included, so a hook can act at an
            // exact point such as the first or the hundredth event.
            onEvent(paths.size());
        }
    }
    QStringList paths;
    std::function<void(qsizetype)> onEvent;
};

class QuietView final : public WatchStatusView {
public:
    void showWatchState(WatchState) override {}
    void showWarning(const WatchWarning&) override {}
    void clearWarning() override {}
};

class SlicedDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory keeps a raw pointer to the source it makes, and the unique_ptr hands
        // ownership to the Watcher; the tests drive batches through that pointer.
        m_watcher = std::make_unique<Watcher>(m_paths, m_classifier, m_sink, m_modalTracker, m_view, [this] {
            auto source = std::make_unique<HandedSource>();
            m_source = source.get();
            return source;
        });
        m_watcher->startWatching();
        // The factory must have been called during startWatching; otherwise handOverFiles would
        // use a null source.
        ASSERT_NE(m_source, nullptr);
    }

    /// Hands over `count` created files and returns their paths, in order.
    QStringList handOverFiles(int count)
    {
        RawBatch batch;
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths.append(QStringLiteral("/watched/file-%1").arg(i));
            // Each record carries the UTF-8 path, the Created flag and an empty third field; the
            // returned list has the same order, for comparison with what the sink saw.
            batch.push_back({paths.last().toUtf8(), RecordFlag::Created, {}});
        }
        m_source->handOver(batch);
        return paths;
    }

    bool waitUntilDelivered(qsizetype count)
    {
        // qWaitFor spins the event loop while it polls, which is what lets queued slices run; true
        // once at least `count` paths have arrived.
        return QTest::qWaitFor([&] { return m_sink.paths.size() >= count; }, WaitMs);
    }

    WatchPathList m_paths{QStringLiteral("/watched/")};
    SystemClock m_clock;
    EventClassifier m_classifier{m_clock};
    SlowSink m_sink;
    QuietView m_view;
    ModalTracker m_modalTracker;
    HandedSource* m_source = nullptr;
    std::unique_ptr<Watcher> m_watcher;
};

TEST_F(SlicedDeliveryTest, AHugeDeliveryLetsTheEventLoopTurnAndKeepsItsOrder)
{
    constexpr int Count = 20000;
    // Something queued while the first records are classified runs before the last ones are.
    qsizetype deliveredWhenTheLoopTurned = -1;
    // On the first event a call is queued; it can run only when the event loop turns, so the count
    // it stores shows how far delivery had got at that moment.
    m_sink.onEvent = [&](qsizetype delivered) {
        if (delivered == 1) {
            QMetaObject::invokeMethod(
                qApp, [&] { deliveredWhenTheLoopTurned = m_sink.paths.size(); }, Qt::QueuedConnection);
        }
    };
    const QStringList paths = handOverFiles(Count);
    ASSERT_TRUE(waitUntilDelivered(Count));
    // Above 0 and below Count together prove the queued call ran in the middle of the delivery,
    // not before the first event nor after the last.
    EXPECT_GT(deliveredWhenTheLoopTurned, 0);
    EXPECT_LT(deliveredWhenTheLoopTurned, Count);
    EXPECT_EQ(m_sink.paths, paths);
    // Once the last record is delivered, nothing is left waiting in the Watcher.
    EXPECT_FALSE(m_watcher->hasWaitingRecords());
}

TEST_F(SlicedDeliveryTest, ADialogAnActionOpensHoldsTheRestUntilItCloses)
{
    constexpr int Count = 5000;
    qsizetype deliveredDuringTheDialog = -1;
    m_sink.onEvent = [&](qsizetype delivered) {
        // Only the hundredth event opens the dialog, so the guard is held with 100 paths
        // delivered.
        if (delivered != 100) {
            return;
        }
        // The dialog's own event loop runs while it is open.
        const ModalTracker::Guard dialog(m_modalTracker);
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
        deliveredDuringTheDialog = m_sink.paths.size();
    };
    const QStringList first = handOverFiles(Count);
    ASSERT_TRUE(waitUntilDelivered(100));
    // This second batch arrives while the first delivery is held; the order check below expects
    // all of it after all of the first.
    const QStringList second = handOverFiles(10); // arrives while the first waits
    ASSERT_TRUE(waitUntilDelivered(Count + 10));
    // Exactly 100 means nothing at all was delivered while the guard was held.
    EXPECT_EQ(deliveredDuringTheDialog, 100);
    EXPECT_EQ(m_sink.paths, first + second);
}

TEST_F(SlicedDeliveryTest, StoppingBetweenSlicesDropsTheRestOfTheDelivery)
{
    constexpr int Count = 20000;
    m_sink.onEvent = [&](qsizetype delivered) {
        if (delivered == 1) {
            QMetaObject::invokeMethod(
                qApp, [&] { m_watcher->stopWatching(); }, Qt::QueuedConnection);
        }
    };
    handOverFiles(Count);
    // The stop itself is awaited, not the delivery, which must never finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_watcher->isWatching(); }, WaitMs));
    EXPECT_FALSE(m_watcher->hasWaitingRecords());
    const qsizetype deliveredAtStop = m_sink.paths.size();
    // More turns of the loop must deliver nothing: the rest was dropped, not paused.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_sink.paths.size(), deliveredAtStop);
    EXPECT_LT(deliveredAtStop, Count);
}

} // namespace
