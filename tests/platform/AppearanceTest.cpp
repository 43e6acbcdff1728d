/*
 * Checks how the appearance code reads a colour-scheme value: only 1 counts as dark, however
 * deeply it is nested in D-Bus variants, and an unreachable session bus reads as light.
 */
#include "platform/AppearanceObserver.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

TEST(Appearance, ColorSchemeOneIsDarkHoweverDeeplyWrapped)
{
    const QVariant dark = QVariant::fromValue(1u);
    const std::pair<QVariant, bool> cases[] = {
        {dark, true},
        {QVariant::fromValue(QDBusVariant(dark)), true},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(dark)))), true},
        {QVariant::fromValue(0u), false}, // no preference
        {QVariant::fromValue(2u), false}, // prefers light
        {QVariant(), false},
        {QVariant(QStringLiteral("dark")), false},
    };
    for (const auto& [value, isDark] : cases) {
        EXPECT_EQ(colorSchemeIsDark(value), isDark) << value.typeName();
    }
}

TEST(Appearance, NoSessionBusReadsAsLight)
{
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // An address that cannot exist makes the session bus unreachable, so the observer must report
    // light on its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const AppearanceObserver observer;
    EXPECT_FALSE(observer.isDarkAppearance());
    // Restores the variable exactly, unsetting it if it was not set before.
    saved.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
