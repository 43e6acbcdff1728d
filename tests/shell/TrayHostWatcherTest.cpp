/*
 * Runs TrayHostWatcher against a private dbus-daemon, where a 'panel' connection can export a fake
 * StatusNotifierWatcher. Before every test, init starts the daemon and the panel connection, and
 * it skips the test when the daemon can't start. Cleanup drops the fake, both named connections
 * and then the bus, so each test begins on an empty bus. The tests check when waitEnded fires: at
 * once with a host already registered, when the watcher service appears later, when the fake later
 * emits its host signal, and after the longest wait when nothing comes.
 */
#include "shell/TrayHostWatcher.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The well-known name the fake claims on the panel connection; startPanel registers it only after
// the object is exported.
const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

/// A panel's StatusNotifierWatcher, as far as the program asks it anything.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
public:
    // hostRegistered is what the exported IsStatusNotifierHostRegistered property reports to a
    // watcher that reads it over the bus.
    explicit FakeStatusNotifierWatcher(bool hostRegistered)
        : m_hostRegistered(hostRegistered)
    {
    }
    bool isStatusNotifierHostRegistered() const { return m_hostRegistered; }

signals:
    // Kept under its bus name because ExportAllSignals exports it under its C++ name; the test
    // emits it by hand to stand for a host registering later.
    void StatusNotifierHostRegistered();

private:
    bool m_hostRegistered;
};

/// A session bus of the test's own, ended with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        // --print-address=1 writes the bus address to standard output as one line, and --nofork
        // keeps the daemon a child of this QProcess so the destructor can end it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000)) {
            // Loops until a whole line can be read or a five-second wait for more output fails.
            while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
            }
            // The address, without its newline; it stays empty if the daemon never started, and
            // then isRunning reports false.
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        }
    }
    ~PrivateBus()
    {
        // Ends the daemon, then waits up to five seconds for it to exit.
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    bool isRunning() const { return !m_address.isEmpty(); }
    /// A new connection to the bus under `name`.
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(m_address, name); }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace

class TrayHostWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh daemon for each test, so registrations from one test never reach the next.
        m_bus = std::make_unique<PrivateBus>();
        if (!m_bus->isRunning()) {
            QSKIP("dbus-daemon could not be started");
        }
        // The panel's side of the bus; each test's TrayHostWatcher gets its own 'program'
        // connection to the same daemon.
        m_panel = std::make_unique<QDBusConnection>(m_bus->connect(QStringLiteral("panel")));
        QVERIFY(m_panel->isConnected());
    }

    void cleanup()
    {
        m_fake.reset();
        // m_panel is null when init skipped before connecting, and then no 'panel' connection
        // exists to drop.
        if (m_panel) {
            QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        }
        m_panel.reset();
        // Named connections are cached by name until disconnected, so without this the next test's
        // 'program' would reuse the connection to the old daemon.
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        // The daemon is ended last, after every connection to it has closed.
        m_bus.reset();
    }

    void withoutASessionBusTheIconIsMadeAtOnce()
    {
        // An address that can't be reached, standing for a session without a bus.
        const QDBusConnection none =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
        TrayHostWatcher watcher(none);
        QVERIFY(watcher.iconCanBeMadeNow());
    }

    void aWatcherWithAHostEndsTheWaitAtOnce()
    {
        startPanel(true);
        TrayHostWatcher watcher(m_bus->connect(QStringLiteral("program")));
        QVERIFY(!watcher.iconCanBeMadeNow()); // no X11 here; the answer comes over the bus
        QSignalSpy ended(&watcher, &TrayHostWatcher::waitEnded);
        // Sixty seconds as the longest wait, so an end within the spy's ten seconds can only come
        // from the bus.
        watcher.waitForHost(60s);
        QVERIFY(ended.wait(10000));
    }

    void aPanelThatComesLaterEndsTheWait()
    {
        TrayHostWatcher watcher(m_bus->connect(QStringLiteral("program")));
        QSignalSpy ended(&watcher, &TrayHostWatcher::waitEnded);
        watcher.waitForHost(60s);
        // The panel appears only after the wait began, so the watcher has to notice the service
        // arriving.
        startPanel(true);
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.count(), 1);
    }

    void aHostThatRegistersWithTheWatcherLaterEndsTheWait()
    {
        // The watcher service exists but reports no host, so only the signal can end the wait.
        startPanel(false);
        TrayHostWatcher watcher(m_bus->connect(QStringLiteral("program")));
        QSignalSpy ended(&watcher, &TrayHostWatcher::waitEnded);
        watcher.waitForHost(60s);
        // The signal is sent until the watcher has subscribed to it, which its bus does in turn.
        for (int attempt = 0; attempt < 100 && ended.isEmpty(); ++attempt) {
            emit m_fake->StatusNotifierHostRegistered();
            ended.wait(100);
        }
        // Once, though several emissions may have reached the watcher before the spy saw the first
        // end.
        QCOMPARE(ended.count(), 1);
    }

    void withNoTrayTheWaitEndsAfterItsLongestTime()
    {
        TrayHostWatcher watcher(m_bus->connect(QStringLiteral("program")));
        QSignalSpy ended(&watcher, &TrayHostWatcher::waitEnded);
        // No panel on the bus and a longest time of 100 ms, so only the timeout can end the wait.
        watcher.waitForHost(100ms);
        QVERIFY(ended.wait(10000));
    }

private:
    void startPanel(bool hostRegistered)
    {
        m_fake = std::make_unique<FakeStatusNotifierWatcher>(hostRegistered);
        QVERIFY(m_panel->registerObject(QStringLiteral("/StatusNotifierWatcher"), m_fake.get(),
                                        QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));
        QVERIFY(m_panel->registerService(WatcherService));
    }

    // Released in cleanup in the order fake, panel connection, bus.
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<QDBusConnection> m_panel;
    std::unique_ptr<FakeStatusNotifierWatcher> m_fake;
};

QTEST_MAIN(TrayHostWatcherTest)
#include "TrayHostWatcherTest.moc"
