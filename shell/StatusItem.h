#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <array>
#include <memory>

class ProgramEventQueue;
class TrayHostWatcher;

/// The three tray icons: watching on a light panel, watching on a dark panel, and not watching.
enum class StatusIcon { Watching = 0, WatchingDark = 1, Dimmed = 2 };

/// Which icon the tray shows: the watching icon for the panel's appearance, else the dimmed one.
StatusIcon statusIconFor(bool watching, bool darkAppearance);

/// Loads an icon image shown at 12 x 18 points whatever its pixel size; null when the file is
/// missing or unreadable.
QIcon loadIconImage(const QString& path);

/// The tray icon. Every primary click, a quick second one too, becomes the status-item event of
/// the program event queue.
class StatusItem : public QObject {
    Q_OBJECT
public:
    /// Loads "app_icon.png", "inv_app_icon.png" and "dimmed_app_icon.png" from `resourcesFolder`
    /// and shows the icon `initial` as soon as a tray host is there to show it (see
    /// TrayHostWatcher). Without that icon's image there is no tray icon at all.
    StatusItem(const QString& resourcesFolder, StatusIcon initial, ProgramEventQueue& events,
               QObject* parent = nullptr);
    ~StatusItem() override;

    /// Shows another icon, or the next one made; nothing when there is no tray icon or that
    /// image is missing.
    void setIcon(StatusIcon icon);
    StatusIcon icon() const { return m_icon; }
    /// Where the tray icon is on the screen; empty when unknown.
    QRect geometry() const;
    /// Removes the tray icon.
    void remove();

private:
    void install();

    ProgramEventQueue& m_events;
    std::array<QIcon, 3> m_images;
    std::unique_ptr<TrayHostWatcher> m_hostWatcher;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    StatusIcon m_icon;
};
