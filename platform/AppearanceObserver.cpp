/*
 * Reads the portal's colour-scheme once at construction and then follows its SettingChanged
 * signal, turning each value into a dark flag through colorSchemeIsDark and announcing only real
 * changes.
 */
#include "platform/AppearanceObserver.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

// The portal answers at once or not at all: do not hang start-up for the default 25 s.
constexpr int PortalTimeoutMs = 2000;

/// Reads the colour scheme with ReadOne, or with the older Read where ReadOne is missing.
QVariant readColorScheme(const QDBusConnection& bus)
{
    // ReadOne is tried first; only an UnknownMethod error moves on to Read, and any other failure,
    // such as the timeout, ends the search with an empty value.
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface, QString::fromLatin1(method));
        call << AppearanceNamespace << ColorSchemeKey;
        const QDBusMessage reply = bus.call(call, QDBus::Block, PortalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            return reply.arguments().constFirst();
        }
        if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
            break;
        }
    }
    // An empty value converts to no number, so colorSchemeIsDark reads it as light.
    return {};
}

} // namespace

bool colorSchemeIsDark(const QVariant& value)
{
    QVariant unwrapped = value;
    // Read answers a variant inside a variant; unwrap however deep it goes.
    while (unwrapped.canConvert<QDBusVariant>() && unwrapped.userType() == qMetaTypeId<QDBusVariant>()) {
        unwrapped = unwrapped.value<QDBusVariant>().variant();
    }
    bool ok = false;
    // Only the value 1 counts as dark; any other number, or a value that is no number at all,
    // reads as light.
    const uint scheme = unwrapped.toUInt(&ok);
    return ok && scheme == 1;
}

AppearanceObserver::AppearanceObserver(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus m_dark keeps false and no signal is connected, so the preference stays
    // light for good.
    if (!bus.isConnected()) {
        return;
    }
    m_dark = colorSchemeIsDark(readColorScheme(bus));
    bus.connect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void AppearanceObserver::onSettingChanged(const QString& settingsNamespace, const QString& key,
                                          const QDBusVariant& value)
{
    if (settingsNamespace == AppearanceNamespace && key == ColorSchemeKey) {
        setDarkAppearance(colorSchemeIsDark(value.variant()));
    }
}

void AppearanceObserver::setDarkAppearance(bool dark)
{
    // A repeated value emits nothing, so listeners hear only flips between light and dark.
    if (dark != m_dark) {
        m_dark = dark;
        emit appearanceChanged();
    }
}
