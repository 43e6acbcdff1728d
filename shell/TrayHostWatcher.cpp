/*
 * Waits until a tray host is present before the tray icon is made. iconCanBeMadeNow answers at
 * once: yes without a session bus, or when some client owns the XEmbed tray selection. waitForHost
 * otherwise arms several sources together: a deadline timer, a property query repeated whenever
 * the watcher service registers, the host-registered D-Bus signal, and on X11 a native event
 * filter for the tray's MANAGER announcement. Whichever fires first calls endWait, which tears all
 * of them down and emits waitEnded; later arrivals find m_waiting false and do nothing.
 */
#include "shell/TrayHostWatcher.h"

#include "watch/WatchLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString WatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

/// The X connection of the application; null when it does not run on X11.
xcb_connection_t* x11Connection()
{
    // qGuiApp is null before the application object exists, and the X11 interface is null on other
    // platforms, so either case yields a null connection.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name)
{
    // only_if_exists is 0, so the atom is created when no client has interned it yet; the reply is
    // waited for synchronously.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    // A failed request gives a null reply, which becomes XCB_ATOM_NONE.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

/// The selection that an XEmbed tray of the display's default screen owns.
xcb_atom_t traySelection(xcb_connection_t* connection)
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A null name makes xcb parse the DISPLAY variable; for ":0.1" the screen is 1 and the
    // selection is "_NET_SYSTEM_TRAY_S1". A failed parse falls back to screen 0.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
        screen = 0;
    }
    std::free(host);
    return internAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
}

bool xembedTrayRunning()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return false;
    }
    // A blocking round trip; a reply owner other than none means some tray client holds the
    // selection.
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection, traySelection(connection));
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, cookie, nullptr), &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

} // namespace

TrayHostWatcher::TrayHostWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // The interval is in milliseconds and divided as integers, so 1500 ms is reported as "1
        // s".
        sayOnStandardError(QStringLiteral("no system tray came within %1 s; the tray icon is made all the same.")
                               .arg(m_deadline.interval() / 1000));
        endWait(false);
    });
}

TrayHostWatcher::~TrayHostWatcher()
{
    // The filter may still be installed if the wait never ended; qApp is checked because the
    // application may already be gone.
    if (qApp) {
        qApp->removeNativeEventFilter(this);
    }
}

bool TrayHostWatcher::iconCanBeMadeNow() const
{
    // With a session bus, only a running XEmbed tray makes the icon ready now; a StatusNotifier
    // host is awaited through waitForHost.
    return !m_bus.isConnected() || xembedTrayRunning();
}

void TrayHostWatcher::waitForHost(std::chrono::milliseconds longestWait)
{
    m_waiting = true;
    // A watcher service that registers late may already have a host, so each registration triggers
    // a fresh query.
    m_serviceWatcher = new QDBusServiceWatcher(WatcherService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_serviceWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayHostWatcher::askWhetherHostRegistered);
    // The watcher may be there before the panel that hosts the icons.
    m_bus.connect(WatcherService, WatcherPath, WatcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                  SLOT(onHostRegistered()));
    // The atoms are interned once here, so the event filter compares plain numbers.
    if (xcb_connection_t* connection = x11Connection()) {
        m_managerAtom = internAtom(connection, "MANAGER");
        m_traySelection = traySelection(connection);
        qApp->installNativeEventFilter(this);
    }
    // The timer is started before the first query because the query's "waits up to" message reads
    // the interval set here.
    m_deadline.start(longestWait);
    askWhetherHostRegistered();
}

void TrayHostWatcher::onHostRegistered()
{
    endWait(true);
}

void TrayHostWatcher::askWhetherHostRegistered()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << WatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asynchronous, so the event loop keeps running while the bus answers.
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        // The watcher is deleted later because it is still emitting this signal.
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // An error reply, such as no watcher service on the bus yet, counts as no host.
        if (reply.isValid() && reply.value().variant().toBool()) {
            endWait(true);
        } else if (m_waiting && !m_saidWaiting) {
            m_saidWaiting = true;
            sayOnStandardError(QStringLiteral("no system tray yet; the tray icon waits up to %1 s for one.")
                                   .arg(m_deadline.interval() / 1000));
        }
    });
}

void TrayHostWatcher::endWait(bool hostCame)
{
    // The deadline, the signal, a query reply and a MANAGER message can all arrive; only the first
    // one gets past here.
    if (!m_waiting) {
        return;
    }
    m_waiting = false;
    m_deadline.stop();
    qApp->removeNativeEventFilter(this);
    m_bus.disconnect(WatcherService, WatcherPath, WatcherInterface, QStringLiteral("StatusNotifierHostRegistered"),
                     this, SLOT(onHostRegistered()));
    // Deleting the service watcher stops new queries; replies already in flight are caught by
    // m_waiting.
    delete m_serviceWatcher;
    m_serviceWatcher = nullptr;
    // The "came" message appears only after the "waits" message was shown.
    if (hostCame && m_saidWaiting) {
        sayOnStandardError(u"a system tray came; the tray icon is made.");
    }
    emit waitEnded();
}

bool TrayHostWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    // The xcb platform plugin reports its events under this type name.
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // A tray that takes the selection announces it with a MANAGER message to the root window.
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* announcement = static_cast<const xcb_client_message_event_t*>(message);
        // In a manager announcement the second data word holds the selection atom, so trays for
        // other screens are ignored.
        if (announcement->format == 32 && announcement->type == m_managerAtom &&
            announcement->data.data32[1] == m_traySelection) {
            // After Qt has seen the message too, which tells its own tray code of the new tray.
            QMetaObject::invokeMethod(
                this, [this] { endWait(true); }, Qt::QueuedConnection);
        }
    }
    return false; // Qt handles every event as usual
}
