#pragma once

// What the watcher's tests share: a temporary root folder, a watcher on real inotify over
// `m_paths`, and doubles that record what it delivers and shows.
#include "core/Clock.h"
#include "core/EventClassifier.h"
#include "platform/ModalTracker.h"
#include "watch/InotifyEventSource.h"
#include "watch/Watcher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

constexpr int WaitMs = 10000;

struct Event {
    QString path;
    EventKind kind;
    friend bool operator==(const Event&, const Event&) = default;
};

inline void PrintTo(const Event& event, std::ostream* out)
{
    *out << qPrintable(eventKindName(event.kind)) << " | " << qPrintable(event.path);
}

class RecordingSink final : public FileEventSink {
public:
    void handleFileEvent(const FileEvent& event) override { events.append({event.path, event.kind}); }
    QList<Event> events;
};

class RecordingView final : public WatchStatusView {
public:
    void showWatchState(WatchState state) override { states.append(state); }
    void showWarning(const WatchWarning& warning) override { warnings.append(warning); }
    void clearWarning() override { warnings.clear(); }
    QList<WatchState> states;
    /// The warnings shown since the last start that succeeded.
    QList<WatchWarning> warnings;
};

inline bool writeFile(const QString& path, const QByteArray& contents = "x\n")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

class WatchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_root = m_folder.path();
    }

    /// Builds the watcher over `m_paths`; the home Trash is the one in `dataFolder` (none: the one
    /// the environment names).
    void makeWatcher(const QString& dataFolder = {})
    {
        using namespace std::chrono_literals;
        m_classifier = std::make_unique<EventClassifier>(m_clock);
        const EventSourceFactory inotify = inotifyEventSourceFactory(50ms, {}, QFile::encodeName(dataFolder).toStdString());
        m_watcher = std::make_unique<Watcher>(m_paths, *m_classifier, m_sink, m_modalTracker, m_view, [this, inotify] {
            ++m_sourcesMade;
            return inotify();
        });
    }

    /// Starts watching (building the watcher first if there is none); true once every folder is
    /// watched.
    bool startWatching()
    {
        if (!m_watcher) {
            makeWatcher();
        }
        bool established = false;
        const QMetaObject::Connection connection =
            QObject::connect(m_watcher.get(), &Watcher::watchesEstablished, [&established] { established = true; });
        m_watcher->startWatching();
        const bool watched = m_watcher->isWatching() && QTest::qWaitFor([&established] { return established; }, WaitMs);
        QObject::disconnect(connection);
        return watched;
    }

    bool waitForEvent(const QString& path, EventKind kind, int waitMs = WaitMs)
    {
        return QTest::qWaitFor([&] { return m_sink.events.contains(Event{path, kind}); }, waitMs);
    }

    QTemporaryDir m_folder;
    QString m_root;
    WatchPathList m_paths;
    SystemClock m_clock;
    RecordingSink m_sink;
    RecordingView m_view;
    ModalTracker m_modalTracker;
    int m_sourcesMade = 0;
    std::unique_ptr<EventClassifier> m_classifier;
    std::unique_ptr<Watcher> m_watcher;
};
