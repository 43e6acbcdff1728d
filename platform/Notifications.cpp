#include "platform/Notifications.h"

#include "platform/Locations.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
/// A first call that starts the service on demand may take a moment; never longer than this.
constexpr int CallTimeoutMs = 3000;

QDBusMessage busCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

/// Whether a service owns the name, or the bus can start one that does.
bool serviceThere(const QDBusConnection& bus)
{
    QDBusMessage owned = busCall(QStringLiteral("NameHasOwner"));
    owned << Service;
    const QDBusReply<bool> hasOwner = bus.call(owned, QDBus::Block, CallTimeoutMs);
    if (hasOwner.isValid() && hasOwner.value()) {
        return true;
    }
    const QDBusReply<QStringList> activatable =
        bus.call(busCall(QStringLiteral("ListActivatableNames")), QDBus::Block, CallTimeoutMs);
    return activatable.isValid() && activatable.value().contains(Service);
}

QDBusMessage notificationsCall(const QString& method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}

} // namespace

SessionBusNotifications::SessionBusNotifications()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !serviceThere(bus)) {
        return;
    }
    const QDBusReply<QStringList> capabilities =
        bus.call(notificationsCall(QStringLiteral("GetCapabilities")), QDBus::Block, CallTimeoutMs);
    m_available = capabilities.isValid();
    m_bodyIsMarkup = m_available && capabilities.value().contains(QStringLiteral("body-markup"));
}

void SessionBusNotifications::show(const QString& summary, const QString& body)
{
    if (!m_available) {
        return;
    }
    const QVariantMap hints{
        // An alert is as urgent as the box the tray program shows: it stays until dismissed.
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(2))},
        {QStringLiteral("desktop-entry"), QString::fromLatin1(ApplicationId)},
    };
    QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
    notify << QStringLiteral("Pathwarden") << uint(0) << QString::fromLatin1(ApplicationId) << summary
           << (m_bodyIsMarkup ? body.toHtmlEscaped() : body) << QStringList() << hints << int(-1);
    // Not waited for: the events go on whatever the notification service does.
    QDBusConnection::sessionBus().asyncCall(notify, CallTimeoutMs);
}
