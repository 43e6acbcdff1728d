/*
 * Builds the fixed-size window that drops down from the tray out of widgets placed at fixed
 * positions. Every user action becomes a ProgramEvent posted to the queue instead of acting
 * directly; the controller reads results back through button, control, menuItem and the selection
 * getters. Controls and menu items are kept in maps keyed by their id numbers, which is how
 * lookups by MainControl or MenuId find them. The watch-path list is a tree widget filled from a
 * path list. The events list is a tree view over the shared EventListModel and keeps the newest
 * row in view. Minimising and closing both turn into HideWindow menu events.
 */
#include "shell/MainWindow.h"

#include "platform/AccessibleWindows.h"
#include "platform/BusySpinner.h"
#include "platform/DropListView.h"
#include "platform/ListKeys.h"
#include "platform/ProgramEventQueue.h"
#include "rules_ui/CutShortTipDelegate.h"
#include "shell/EventListModel.h"
#include "shell/WindowPlacement.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

/// Makes `list` show long entries cut in the middle, so the end with the real name and extension
/// shows, and a cut entry's whole text as its tool tip.
void elideInTheMiddle(QTreeView& list)
{
    // With the horizontal scroll bar off and the last section stretched, the column always has the
    // view's width, so long text is cut instead of scrolled.
    list.setTextElideMode(Qt::ElideMiddle);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.header()->setStretchLastSection(true);
    // The delegate is parented to the list, which owns it from then on.
    list.setItemDelegate(new CutShortTipDelegate(&list));
}

QIcon themeIcon(const QString& name, QStyle::StandardPixmap fallback, const QStyle& style)
{
    // The theme's icon comes first; the style's standard icon is used only when the theme has
    // none.
    return QIcon::fromTheme(name, style.standardIcon(fallback));
}

QStyle::StandardPixmap fallbackFor(const QString& iconName)
{
    static const QHash<QString, QStyle::StandardPixmap> fallbacks = {
        {QStringLiteral("media-playback-start"), QStyle::SP_MediaPlay},
        {QStringLiteral("media-playback-stop"), QStyle::SP_MediaStop},
        {QStringLiteral("document-edit"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("preferences-system"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("folder-new"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("folder"), QStyle::SP_DirIcon},
        {QStringLiteral("edit-clear"), QStyle::SP_DialogResetButton},
    };
    // Any name missing from the table maps to SP_CustomBase.
    return fallbacks.value(iconName, QStyle::SP_CustomBase);
}

} // namespace

MainWindow::MainWindow(ProgramEventQueue& events, EventListModel& eventList, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_events(events)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Pathwarden"));
    setAccessibleWindowRole(*this, WindowRole::Frame);
    setFixedSize(MainWindowSize);

    auto* status = new QLabel(QStringLiteral("Status: Ready"), this);
    status->setGeometry(10, 10, 640, 20);
    // Stored under its id number, so control(MainControl::StatusLabel) finds it later.
    m_controls.insert(idNumber(MainControl::StatusLabel), status);

    // The buttons take no focus, so each has a mnemonic (Alt + the underlined letter) for the
    // keyboard; Alt + a letter leaves Tab, Shift+M and Ctrl+W to their own shortcuts.
    addButton(MainControl::Start, QStringLiteral("&Start"), QStringLiteral("media-playback-start"), {10, 34, 100, 40},
              QStringLiteral("Start watching the watch paths (Tab or Alt+S)"));
    addButton(MainControl::Stop, QStringLiteral("S&top"), QStringLiteral("media-playback-stop"), {120, 34, 100, 40},
              QStringLiteral("Stop watching (Tab or Alt+T)"));
    addButton(MainControl::ManageRules, QStringLiteral("&Manage Rules"), QStringLiteral("document-edit"),
              {240, 38, 140, 32}, QStringLiteral("Open the rules window (Shift+M or Alt+M)"));
    addButton(MainControl::Options, QStringLiteral("&Options"), QStringLiteral("preferences-system"),
              {460, 38, 110, 32},
              QStringLiteral("About, the guide, updates, Watch at Start, Start at Login and Quit (Alt+O)"));

    m_watchPaths = new DropListView(QStringLiteral("Watch Paths"), this);
    m_watchPaths->setGeometry(10, 80, 560, 200);
    addListLabel(QStringLiteral("&Watch Paths"), *m_watchPaths);
    m_watchPaths->setAccessibleName(QStringLiteral("Watch Paths"));
    // Delete on a selected path removes it, as the button does.
    auto* removeKey = new QShortcut(QKeySequence::Delete, m_watchPaths);
    removeKey->setContext(Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, this, [this] {
        // Delete posts only while Remove is enabled, so it obeys the same rule as the button.
        if (button(MainControl::RemoveWatchPath)->isEnabled()) {
            postControl(MainControl::RemoveWatchPath);
        }
    });
    elideInTheMiddle(*m_watchPaths);
    startMovesAtTheRealEnds(*m_watchPaths);
    m_controls.insert(idNumber(MainControl::WatchPaths), m_watchPaths);
    // Click, double-click and selection change all post the same WatchPaths control, so the editor
    // checks the selection again after each one.
    connect(m_watchPaths, &QTreeWidget::itemClicked, this, [this] { postControl(MainControl::WatchPaths); });
    connect(m_watchPaths, &QTreeWidget::itemDoubleClicked, this, [this] { postControl(MainControl::WatchPaths); });
    connect(m_watchPaths, &QTreeWidget::itemSelectionChanged, this, [this] { postControl(MainControl::WatchPaths); });
    // A drop carries the list's id, and dispatch only adds the dropped paths when the id is
    // WatchPaths.
    connect(m_watchPaths, &DropListView::pathsDropped, this, [this](const QStringList& paths) {
        m_events.post({.kind = ProgramEventKind::FilesDropped,
                       .windowId = WindowId::Main,
                       .id = idNumber(MainControl::WatchPaths),
                       .paths = paths});
    });

    m_spinner = new BusySpinner(this);
    m_spinner->setGeometry(130, 10, 20, 20);
    // The spinner stays hidden until showWatchingDisplay(true) moves it next to the status text.
    m_spinner->hide();
    m_controls.insert(idNumber(MainControl::Spinner), m_spinner);

    addButton(MainControl::AddWatchPath, QStringLiteral("&Add Watch Path..."), QStringLiteral("folder-new"),
              {10, 314, 180, 30}, QStringLiteral("Choose a folder to watch (Alt+A)"));
    addButton(MainControl::RemoveWatchPath, QStringLiteral("&Remove Watch Path"), QStringLiteral("folder"),
              {200, 314, 180, 30}, QStringLiteral("Stop watching the selected folder (Alt+R, or Delete in the list)"));
    // The empty icon name leaves this button without an icon.
    addButton(MainControl::DefaultWatchPaths, QStringLiteral("&Default Watch Paths"), QString(), {410, 314, 160, 30},
              QStringLiteral("Go back to the home folder, Downloads, Documents and /media (Alt+D)"));
    addButton(MainControl::ClearEvents, QStringLiteral("&Clear Events"), QStringLiteral("edit-clear"),
              {440, 494, 130, 30}, QStringLiteral("Empty the list of matching events (Alt+C)"));

    m_eventList = new QTreeView(this);
    m_eventList->setModel(&eventList);
    m_eventList->setGeometry(10, 350, 560, 140);
    m_eventList->setRootIsDecorated(false);
    m_eventList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_eventList->setUniformRowHeights(true);
    elideInTheMiddle(*m_eventList);
    startMovesAtTheRealEnds(*m_eventList);
    followNewestEvent(eventList);
    m_controls.insert(idNumber(MainControl::Events), m_eventList);
    addListLabel(QStringLiteral("Matching Rule &Events"), *m_eventList);
    // Copying the selected row, as a click does, also from the keyboard.
    auto* copyKey = new QShortcut(QKeySequence::Copy, m_eventList);
    copyKey->setContext(Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, [this] { postControl(MainControl::Events); });
    m_eventList->setAccessibleName(QStringLiteral("Matching Rule Events"));
    connect(m_eventList, &QTreeView::clicked, this, [this] { postControl(MainControl::Events); });
    connect(m_eventList, &QTreeView::doubleClicked, this, [this] { postControl(MainControl::Events); });

    auto* remaining = new QLabel(this);
    remaining->setAlignment(Qt::AlignCenter);
    remaining->setGeometry(10, 290, 560, 25);
    QFont labelFont = font();
    labelFont.setPointSize(12);
    remaining->setFont(labelFont);
    m_controls.insert(idNumber(MainControl::RemainingLabel), remaining);

    // The window starts in the stopped state: nothing to stop, no selected path, no events to
    // clear, and the events list is disabled.
    button(MainControl::Stop)->setEnabled(false);
    button(MainControl::RemoveWatchPath)->setEnabled(false);
    button(MainControl::ClearEvents)->setEnabled(false);
    m_eventList->setEnabled(false);

    // Window-wide shortcuts post the same menu ids as the menu items, so they follow the same
    // dispatch path.
    addShortcut(QKeySequence(Qt::Key_Tab), MenuId::ToggleWatching);
    addShortcut(QKeySequence(Qt::SHIFT | Qt::Key_M), MenuId::OpenRules);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), MenuId::HideWindow);
    buildOptionsMenu();
}

QPushButton* MainWindow::button(MainControl id) const
{
    // qobject_cast gives null for a control that is not a push button, such as the labels, the
    // lists or the spinner.
    return qobject_cast<QPushButton*>(control(id));
}

void MainWindow::refillWatchPathView(const QStringList& paths)
{
    // Signals are blocked during the refill, so clearing and adding rows posts no WatchPaths
    // events back into the queue.
    const QSignalBlocker blocker(m_watchPaths);
    m_watchPaths->clear();
    const QIcon folder = themeIcon(QStringLiteral("folder"), QStyle::SP_DirIcon, *style());
    for (const QString& path : paths) {
        auto* row = new QTreeWidgetItem(m_watchPaths, {path});
        row->setIcon(0, folder);
    }
    // No row looks chosen while none is selected (Remove is disabled then).
    m_watchPaths->setCurrentItem(nullptr);
}

void MainWindow::scrollToWatchPath(int row)
{
    // An out-of-range row gives a null item, and nothing scrolls.
    if (QTreeWidgetItem* item = m_watchPaths->topLevelItem(row)) {
        m_watchPaths->scrollToItem(item);
    }
}

QString MainWindow::selectedWatchPath() const
{
    const QList<QTreeWidgetItem*> selected = m_watchPaths->selectedItems();
    // Only the first selected path is returned; with no selection the result is an empty string.
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

bool MainWindow::hasSelectedWatchPath() const
{
    return !m_watchPaths->selectedItems().isEmpty();
}

int MainWindow::selectedEventRow() const
{
    const QModelIndexList selected = m_eventList->selectionModel()->selectedRows();
    // -1 stands for no selection, which copySelectedEvent checks for.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void MainWindow::setStatusText(const QString& text)
{
    // static_cast relies on StatusLabel being the QLabel the constructor made.
    static_cast<QLabel*>(control(MainControl::StatusLabel))->setText(text);
}

void MainWindow::setRemainingText(const QString& text)
{
    static_cast<QLabel*>(control(MainControl::RemainingLabel))->setText(text);
}

void MainWindow::showWatchingDisplay(bool watching)
{
    button(MainControl::Stop)->setEnabled(watching);
    button(MainControl::Start)->setEnabled(!watching);
    if (watching) {
        // Just after the status text, whatever the theme's font makes its width.
        const auto* status = static_cast<QLabel*>(control(MainControl::StatusLabel));
        // Example: the label at x 10 with text 200 pixels wide puts the spinner at 218. The max
        // keeps the spinner from moving left of its place, 130 at the start.
        const int textEnd = status->x() + status->fontMetrics().horizontalAdvance(status->text());
        m_spinner->move(std::max(textEnd + 8, m_spinner->x()), m_spinner->y());
        m_spinner->startAnimation();
        m_spinner->show();
    } else {
        m_spinner->stopAnimation();
        m_spinner->hide();
    }
    // The events list can be used only while watching.
    m_eventList->setEnabled(watching);
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window drops down from the tray and has no minimise button; a window manager that
    // minimises it anyway (a shortcut) hides it, so the next tray click shows it again.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // The minimised flag is cleared, so the window is not still minimised the next time it is
        // shown.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        m_events.post({.kind = ProgramEventKind::Menu, .windowId = WindowId::Main, .id = idNumber(MenuId::HideWindow)});
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window has no close button of its own, but a window manager may draw one anyway
    // (openbox does): it hides the window as Ctrl+W does, through the program's loop. The window
    // itself is never closed (the program never asks it to).
    event->ignore();
    m_events.post({.kind = ProgramEventKind::Menu, .windowId = WindowId::Main, .id = idNumber(MenuId::HideWindow)});
}

void MainWindow::addButton(MainControl id, const QString& caption, const QString& iconName, const QRect& place,
                           const QString& toolTip)
{
    auto* pushButton = new QPushButton(caption, this);
    pushButton->setObjectName(controlObjectName(id));
    pushButton->setGeometry(place);
    pushButton->setToolTip(toolTip);
    pushButton->setFocusPolicy(Qt::NoFocus);
    if (!iconName.isEmpty()) {
        pushButton->setIcon(themeIcon(iconName, fallbackFor(iconName), *style()));
    }
    // The id is captured by value, so each button posts its own control.
    connect(pushButton, &QPushButton::clicked, this, [this, id] { postControl(id); });
    m_controls.insert(idNumber(id), pushButton);
}

void MainWindow::followNewestEvent(EventListModel& eventList)
{
    // The newest row stays in view unless the user scrolled away from the end to read.
    connect(&eventList, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar* bar = m_eventList->verticalScrollBar();
        // Read before the insert changes the range: the view follows only if the bar was at its
        // maximum.
        m_followNewestEvent = bar->value() == bar->maximum();
    });
    connect(&eventList, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_followNewestEvent) {
            m_eventList->scrollToBottom();
        }
    });
    // The oldest rows drop out at the top when the list is full: a view scrolled up to read keeps
    // the rows being read where they are.
    connect(&eventList, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Only a view scrolled up away from the end, losing rows at the top, is adjusted.
        if (m_followNewestEvent || first != 0) {
            return;
        }
        const int removed = last - first + 1;
        // Example: scrolling per pixel with 18-pixel rows, removing one row moves the bar up 18;
        // scrolling per item moves it up 1. The max with 1 keeps a zero size hint from freezing
        // the bar.
        const int step = m_eventList->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                             ? 1
                             : m_eventList->sizeHintForRow(0);
        QScrollBar* bar = m_eventList->verticalScrollBar();
        bar->setValue(std::max(0, bar->value() - removed * std::max(step, 1)));
    });
}

void MainWindow::addListLabel(const QString& caption, QAbstractItemView& list)
{
    // The label takes the header's place, so Alt + its letter reaches the list and a screen
    // reader names it.
    auto* header = qobject_cast<QHeaderView*>(list.findChild<QHeaderView*>());
    // A view without a header takes a 20-pixel label strip.
    const int headerHeight = header ? header->sizeHint().height() : 20;
    if (auto* tree = qobject_cast<QTreeView*>(&list)) {
        tree->setHeaderHidden(true);
    }
    const QRect place = list.geometry();
    auto* label = new QLabel(caption, this);
    // Example: the watch paths at y 80, height 200, with a 20-pixel header end up with the label
    // at y 80 and the list at y 100, height 180.
    label->setGeometry(place.x() + 2, place.y(), place.width() - 2, headerHeight);
    label->setBuddy(&list);
    list.setGeometry(place.x(), place.y() + headerHeight, place.width(), place.height() - headerHeight);
}

void MainWindow::addShortcut(const QKeySequence& keys, MenuId menuId)
{
    auto* shortcut = new QShortcut(keys, this);
    // WindowShortcut: the keys work wherever focus is inside this window.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, menuId] { postMenu(menuId); });
}

void MainWindow::buildOptionsMenu()
{
    addMenuItem(m_optionsMenu, MenuId::About, QStringLiteral("About Pathwarden"));
    m_optionsMenu.addSeparator();
    QMenu* housekeeping = m_optionsMenu.addMenu(QStringLiteral("Housekeeping..."));
    addMenuItem(*housekeeping, MenuId::ReadGuide, QStringLiteral("Read the Pathwarden Guide"));
    housekeeping->addSeparator();
    addMenuItem(*housekeeping, MenuId::CheckForUpdates, QStringLiteral("Check for Updates"));
    m_optionsMenu.addSeparator();
    // The item only becomes checkable here; its check marks are set by the controller from the
    // preferences.
    addMenuItem(m_optionsMenu, MenuId::WatchAtStart, QStringLiteral("Watch at Start"))->setCheckable(true);
    m_optionsMenu.addSeparator();
    addMenuItem(m_optionsMenu, MenuId::StartAtLogin, QStringLiteral("Start at Login"))->setCheckable(true);
    m_optionsMenu.addSeparator();
    addMenuItem(m_optionsMenu, MenuId::Quit, QStringLiteral("Quit"));
}

QAction* MainWindow::addMenuItem(QMenu& menu, MenuId id, const QString& title)
{
    QAction* item = menu.addAction(title);
    connect(item, &QAction::triggered, this, [this, id] { postMenu(id); });
    // Stored under its id number, so menuItem(id) finds it for the check marks.
    m_menuItems.insert(idNumber(id), item);
    return item;
}

void MainWindow::postControl(MainControl id)
{
    // Tagged with the main window's id, like every event this window posts.
    m_events.post({.kind = ProgramEventKind::Control, .windowId = WindowId::Main, .id = idNumber(id)});
}

void MainWindow::postMenu(MenuId id)
{
    m_events.post({.kind = ProgramEventKind::Menu, .windowId = WindowId::Main, .id = idNumber(id)});
}
