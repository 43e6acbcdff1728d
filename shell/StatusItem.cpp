#include "shell/StatusItem.h"

#include "platform/ProgramEventQueue.h"
#include "shell/TrayHostWatcher.h"

#include <QPixmap>

namespace {

constexpr int IconWidthPoints = 12;

/// How long the icon waits for a tray host at most: a panel comes within seconds of the login.
constexpr std::chrono::seconds LongestTrayHostWait(60);

const char* const IconFiles[] = {"app_icon.png", "inv_app_icon.png", "dimmed_app_icon.png"};

} // namespace

StatusIcon statusIconFor(bool watching, bool darkAppearance)
{
    if (!watching) {
        return StatusIcon::Dimmed;
    }
    return darkAppearance ? StatusIcon::WatchingDark : StatusIcon::Watching;
}

QIcon loadIconImage(const QString& path)
{
    QPixmap pixmap;
    if (!pixmap.load(path) || pixmap.width() == 0 || pixmap.height() == 0) {
        return {};
    }
    // One point is as many pixels as the file is wider than 12 points.
    pixmap.setDevicePixelRatio(static_cast<qreal>(pixmap.width()) / IconWidthPoints);
    return QIcon(pixmap);
}

StatusItem::StatusItem(const QString& resourcesFolder, StatusIcon initial, ProgramEventQueue& events, QObject* parent)
    : QObject(parent)
    , m_events(events)
    , m_icon(initial)
{
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        m_images[i] = loadIconImage(resourcesFolder + QString::fromLatin1(IconFiles[i]));
    }
    if (m_images[static_cast<std::size_t>(initial)].isNull()) {
        return;
    }
    m_hostWatcher = std::make_unique<TrayHostWatcher>(QDBusConnection::sessionBus());
    if (m_hostWatcher->iconCanBeMadeNow()) {
        install();
        return;
    }
    connect(m_hostWatcher.get(), &TrayHostWatcher::waitEnded, this, &StatusItem::install);
    m_hostWatcher->waitForHost(LongestTrayHostWait);
}

StatusItem::~StatusItem() = default;

void StatusItem::install()
{
    m_tray = std::make_unique<QSystemTrayIcon>(m_images[static_cast<std::size_t>(m_icon)]);
    m_tray->setToolTip(QStringLiteral("Pathwarden"));
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A quick second click arrives as DoubleClick: it is a click all the same.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            m_events.post({.kind = ProgramEventKind::StatusItemClick});
        }
    });
    m_tray->show();
}

void StatusItem::setIcon(StatusIcon icon)
{
    const QIcon& image = m_images[static_cast<std::size_t>(icon)];
    if (image.isNull() || (!m_tray && !m_hostWatcher)) {
        return;
    }
    m_icon = icon;
    if (m_tray) {
        m_tray->setIcon(image);
    }
}

QRect StatusItem::geometry() const
{
    return m_tray ? m_tray->geometry() : QRect();
}

void StatusItem::remove()
{
    m_hostWatcher.reset();
    m_tray.reset();
}
