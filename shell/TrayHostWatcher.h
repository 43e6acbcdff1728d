#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <chrono>

class QDBusServiceWatcher;

/// Tells when the tray icon can be made. Qt decides once per process, at its first tray call,
/// whether the icon goes to a StatusNotifierItem host over D-Bus (KDE Plasma, GNOME with
/// AppIndicator) or to an XEmbed tray, and never looks again: a program started before the panel
/// at login would never show its icon. So the icon is made only once a host is present: a
/// StatusNotifierWatcher on the session bus that has a host, or an XEmbed tray (whose icon Qt
/// embeds late by itself). Without a session bus only XEmbed is possible, so there is nothing to
/// wait for.
class TrayHostWatcher : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TrayHostWatcher(QDBusConnection bus, QObject* parent = nullptr);
    ~TrayHostWatcher() override;

    /// True when an icon made now shows, or shows by itself once a tray comes: there is no
    /// session bus, or an XEmbed tray runs.
    bool iconCanBeMadeNow() const;
    /// Watches for a host for at most `longestWait`, saying so on standard error when none is
    /// there yet; `waitEnded` follows once.
    void waitForHost(std::chrono::milliseconds longestWait);

signals:
    /// A host came, or the wait ran out: the icon is to be made now.
    void waitEnded();

private slots:
    void onHostRegistered();

private:
    void askWhetherHostRegistered();
    /// Stops watching and emits `waitEnded`, once.
    void endWait(bool hostCame);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_serviceWatcher = nullptr;
    QTimer m_deadline;
    // The X atoms of a tray's announcement; 0 when not on X11.
    quint32 m_managerAtom = 0;
    quint32 m_traySelection = 0;
    bool m_waiting = false;
    bool m_saidWaiting = false;
};
