// The watching engine on its own, for the peer benchmark: watches the folders given on the
// command line and prints one line per event, "<Kind> | <path>", as the program classifies it.
// On standard error it tells when the initial scan ended and the longest time the main thread
// was kept from its event loop during that scan, and after it every new longest block (a large
// delivery, such as the records of an overflow's rescan). After the scan a block counts only the
// main thread's own CPU time, so a pause of the whole process (SIGSTOP in the soak) is no block.
//
// Usage: watch_harness [--latency SECONDS] FOLDER...

#include "core/Clock.h"
#include "core/EventClassifier.h"
#include "engine/WatchWarningText.h"
#include "platform/ModalTracker.h"
#include "watch/InotifyEventSource.h"
#include "watch/WatchLog.h"
#include "watch/Watcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

/// Prints every event; the buffered output is flushed once the current delivery is over.
class PrintingSink final : public FileEventSink {
public:
    void handleFileEvent(const FileEvent& event) override
    {
        const QByteArray line = eventKindName(event.kind).toUtf8() + " | " + event.path.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        if (!m_flushPending) {
            m_flushPending = true;
            QTimer::singleShot(0, [this] {
                m_flushPending = false;
                std::fflush(stdout);
            });
        }
    }

private:
    bool m_flushPending = false;
};

class StderrStatusView final : public WatchStatusView {
public:
    void showWatchState(WatchState state) override
    {
        std::fprintf(stderr, "%s\n", state == WatchState::Watching ? "watching" : "stopped");
    }
    void showWarning(const WatchWarning& warning) override
    {
        logWatchWarning(warning);
        std::fprintf(stderr, "tool tip: %s\n", qPrintable(watchWarningText(warning)));
    }
    void clearWarning() override {}
};

/// Measures how late a 5 ms timer fires: the longest time the event loop was kept busy.
class MainThreadBlockMeter : public QObject {
public:
    static constexpr qint64 IntervalMs = 5;

    MainThreadBlockMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(int(IntervalMs));
        connect(&m_timer, &QTimer::timeout, this, [this] {
            qint64 gapNs = m_sinceTick.nsecsElapsed();
            m_sinceTick.restart();
            const qint64 cpuNs = threadCpuNs();
            if (m_onNewLongest) {
                gapNs = std::min(gapNs, cpuNs - m_cpuAtTickNs + IntervalMs * 1000000);
            }
            m_cpuAtTickNs = cpuNs;
            if (gapNs - IntervalMs * 1000000 > m_longestNs) {
                m_longestNs = gapNs - IntervalMs * 1000000;
                if (m_onNewLongest) {
                    m_onNewLongest(longestMs());
                }
            }
        });
        m_sinceTick.start();
        m_timer.start();
    }

    /// The longest block so far, in milliseconds.
    double longestMs() const { return double(m_longestNs) / 1e6; }
    /// Starts over, calling `onNewLongest` with each new longest block from now on.
    void restart(std::function<void(double)> onNewLongest)
    {
        m_longestNs = 0;
        m_onNewLongest = std::move(onNewLongest);
    }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_cpuAtTickNs = threadCpuNs();
    qint64 m_longestNs = 0;
    std::function<void(double)> m_onNewLongest;
};

} // namespace

int main(int argc, char* argv[])
{
    installUserLineFormat();
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    double latencySeconds = 1.0;
    if (arguments.size() >= 2 && arguments.first() == QStringLiteral("--latency")) {
        latencySeconds = arguments.at(1).toDouble();
        arguments.remove(0, 2);
    }
    if (arguments.isEmpty() || latencySeconds < 0) {
        std::fprintf(stderr, "usage: watch_harness [--latency SECONDS] FOLDER...\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

    const WatchPathList paths = arguments;
    const SystemClock clock;
    EventClassifier classifier(clock);
    PrintingSink sink;
    ModalTracker modalTracker;
    StderrStatusView view;
    const auto latency = std::chrono::milliseconds(qint64(latencySeconds * 1000));
    Watcher watcher(paths, classifier, sink, modalTracker, view, inotifyEventSourceFactory(latency));

    QElapsedTimer sinceStart;
    MainThreadBlockMeter meter;
    QObject::connect(&watcher, &Watcher::watchesEstablished, [&] {
        std::fprintf(stderr, "initial scan finished after %.3f s; main thread longest block during it: %.1f ms\n",
                     double(sinceStart.nsecsElapsed()) / 1e9, meter.longestMs());
        meter.restart([](double longestMs) {
            if (longestMs >= 10) {
                std::fprintf(stderr, "main thread longest block since the scan: %.1f ms\n", longestMs);
            }
        });
    });
    sinceStart.start();
    watcher.startWatching();
    if (!watcher.isWatching()) {
        return 1;
    }
    return application.exec();
}
