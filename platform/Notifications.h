#pragma once

#include <QString>

/// Desktop notifications: what the service shows in place of an alert box.
class Notifications {
public:
    virtual ~Notifications() = default;
    /// Whether a notification service is there to show them.
    virtual bool isAvailable() const = 0;
    /// Shows one notification; `summary` and `body` are plain text.
    virtual void show(const QString& summary, const QString& body) = 0;
};

/// `org.freedesktop.Notifications` on the session bus, looked for once: a service that owns the
/// name, or one the bus starts on demand. A body is escaped when the service reads markup, so a
/// file name such as "<b>x</b>.sh" shows as it is.
class SessionBusNotifications final : public Notifications {
public:
    SessionBusNotifications();
    bool isAvailable() const override { return m_available; }
    void show(const QString& summary, const QString& body) override;

private:
    bool m_available = false;
    bool m_bodyIsMarkup = false;
};
