#pragma once

#include <QDBusVariant>
#include <QObject>

/// Follows the desktop's light or dark preference through the freedesktop portal's
/// `org.freedesktop.appearance` `color-scheme` setting. No session bus, or no portal, reads as
/// light.
class AppearanceObserver : public QObject {
    Q_OBJECT
public:
    explicit AppearanceObserver(QObject* parent = nullptr);

    /// True while the desktop prefers dark.
    bool isDarkAppearance() const { return m_dark; }

    /// Takes a new preference, announcing it when it differs (the portal's changes come here).
    void setDarkAppearance(bool dark);

signals:
    /// The preference changed between light and dark.
    void appearanceChanged();

private slots:
    void onSettingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);

private:
    bool m_dark = false;
};

/// True when a portal `color-scheme` value (possibly wrapped in variants) means dark.
bool colorSchemeIsDark(const QVariant& value);
