#include "shell/StatusItem.h"

#include "platform/ProgramEventQueue.h"
#include "shell/TrayHostWatcher.h"
#include "shell/TrayIconImage.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>

namespace {

/// How long the icon waits for a tray host at most: a panel comes within seconds of the login.
constexpr std::chrono::seconds LongestTrayHostWait(60);

const char* const IconFiles[] = {"app_icon.png", "inv_app_icon.png", "dimmed_app_icon.png"};

/// The same icons' names in the hicolor theme, in the order of `StatusIcon`.
const char* const IconNames[] = {"com.qelvo.Pathwarden-watching", "com.qelvo.Pathwarden-watching-on-dark",
                                 "com.qelvo.Pathwarden-stopped"};

} // namespace

StatusIcon statusIconFor(bool watching, bool darkAppearance)
{
    if (!watching) {
        return StatusIcon::Dimmed;
    }
    return darkAppearance ? StatusIcon::WatchingDark : StatusIcon::Watching;
}

StatusItem::StatusItem(const QString& resourcesFolder, StatusIcon initial, ProgramEventQueue& events, QObject* parent)
    : QObject(parent)
    , m_events(events)
    , m_clicks(QGuiApplication::styleHints()->mouseDoubleClickInterval())
    , m_icon(initial)
{
    m_clock.start();
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        // Square and centred at every size a panel asks for: StatusNotifierItem hosts show the
        // pixmap they get as it is.
        const QIcon pixmaps = trayIconOf(QImage(resourcesFolder + QString::fromLatin1(IconFiles[i])));
        // Without the pixmaps the resources are missing, and a theme's icon alone would hide that.
        m_images[i] = pixmaps.isNull() ? pixmaps
                                       : namedTrayIconOf(QString::fromLatin1(IconNames[i]), pixmaps,
                                                         resourcesFolder + QStringLiteral("../icons"));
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
    m_tray = std::make_unique<QSystemTrayIcon>(shownImage());
    m_tray->setToolTip(m_toolTip);
    buildMenu();
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &StatusItem::onActivated);
    m_tray->show();
}

void StatusItem::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A double click comes as a click, then DoubleClick: the first click toggled the window
    // already, and a second toggle would take it back at once.
    if (reason != QSystemTrayIcon::Trigger || !m_clicks.counts(m_clock.elapsed())) {
        return;
    }
    // At once, not through the queue: the program's loops wait for that box to close.
    if (m_focusWaitingBox && m_focusWaitingBox()) {
        return;
    }
    m_events.post({.kind = ProgramEventKind::StatusItemClick});
}

void StatusItem::setToolTip(const QString& text)
{
    m_toolTip = text;
    if (m_tray) {
        m_tray->setToolTip(text);
    }
}

void StatusItem::setMenuHandlers(std::function<TrayMenuState()> state, std::function<void()> skipAlerts)
{
    m_menuState = std::move(state);
    m_skipAlerts = std::move(skipAlerts);
}

void StatusItem::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_showHide = m_menu->addAction(QStringLiteral("Show Pathwarden"));
    m_startStop = m_menu->addAction(QStringLiteral("Start Watching"));
    m_skip = m_menu->addAction(QStringLiteral("Skip the Remaining Alerts"));
    m_menu->addSeparator();
    // What the main window's buttons and Options menu offer, for a tray with no window open.
    const std::pair<const char*, TrayAction> windowItems[] = {{"Manage Rules...", TrayAction::ManageRules},
                                                              {"About Pathwarden", TrayAction::About},
                                                              {"Read the Pathwarden Guide", TrayAction::ReadGuide}};
    for (const auto& [title, action] : windowItems) {
        connect(m_menu->addAction(QString::fromLatin1(title)), &QAction::triggered, this,
                [this, action = action] { postTrayAction(idNumber(action)); });
    }
    m_menu->addSeparator();
    QAction* const quit = m_menu->addAction(QStringLiteral("Quit Pathwarden"));
    connect(m_showHide, &QAction::triggered, this, [this] {
        const bool shown = m_menuState && m_menuState().windowShown;
        postTrayAction(idNumber(shown ? TrayAction::HideWindow : TrayAction::ShowWindow));
    });
    connect(m_startStop, &QAction::triggered, this, [this] {
        const bool watching = m_menuState && m_menuState().watching;
        postTrayAction(idNumber(watching ? TrayAction::StopWatching : TrayAction::StartWatching));
    });
    // At once, not through the queue: the program's loops wait for the open alert to close.
    connect(m_skip, &QAction::triggered, this, [this] {
        if (m_skipAlerts) {
            m_skipAlerts();
        }
    });
    connect(quit, &QAction::triggered, this, [this] { postTrayAction(idNumber(TrayAction::Quit)); });
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusItem::refreshMenu);
    refreshMenu();
}

void StatusItem::refreshMenu()
{
    const TrayMenuState state = m_menuState ? m_menuState() : TrayMenuState{};
    m_showHide->setText(state.windowShown ? QStringLiteral("Hide Pathwarden") : QStringLiteral("Show Pathwarden"));
    m_startStop->setText(state.watching ? QStringLiteral("Stop Watching") : QStringLiteral("Start Watching"));
    m_skip->setVisible(state.showingAlerts);
}

void StatusItem::postTrayAction(int action)
{
    m_events.post({.kind = ProgramEventKind::TrayMenu, .id = action});
}

void StatusItem::setIcon(StatusIcon icon)
{
    const QIcon& image = m_images[static_cast<std::size_t>(icon)];
    if (image.isNull() || (!m_tray && !m_hostWatcher)) {
        return;
    }
    m_icon = icon;
    if (m_tray) {
        m_tray->setIcon(shownImage());
    }
}

void StatusItem::setAttention(bool attention)
{
    m_attention = attention;
    if (m_tray) {
        m_tray->setIcon(shownImage());
    }
}

QIcon StatusItem::shownImage() const
{
    const QIcon& image = m_images[static_cast<std::size_t>(m_icon)];
    return m_attention ? attentionIconOf(image) : image;
}

QRect StatusItem::geometry() const
{
    return m_tray ? m_tray->geometry() : QRect();
}

void StatusItem::remove()
{
    m_hostWatcher.reset();
    m_tray.reset();
    m_menu.reset();
}
