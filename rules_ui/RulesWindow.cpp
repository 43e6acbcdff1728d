/*
 * Builds the rules window: a fixed-size dialog-type window with a four-column list of rules, a
 * centred label and four buttons at hard-coded places. Clicks, selection changes, Escape and close
 * requests are not acted on here but posted to the program event queue as control or close events
 * of the rules window, which the rules manager's loop pulls and handles. The list, label and
 * buttons are entered in m_controls as they are made, so button() can find a control by its
 * RulesControl id. Row rebuilds and removals block the list's signals, so the program's own
 * changes post no list events.
 */
#include "rules_ui/RulesWindow.h"

#include "platform/AccessibleWindows.h"
#include "platform/ProgramEventQueue.h"
#include "rules_ui/ControlButton.h"
#include "rules_ui/CutShortTipDelegate.h"
#include "rules_ui/RulesIds.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

// A dialog-type window: X11 window managers are told that a window stays above its parent
// (WM_TRANSIENT_FOR) only for dialogs and tool windows.
RulesWindow::RulesWindow(ProgramEventQueue& events, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_events(events)
{
    setObjectName(QStringLiteral("RulesWindow"));
    setWindowTitle(QStringLiteral("Manage Pathwarden Rules"));
    setAccessibleWindowRole(*this, WindowRole::Dialog);
    setFixedSize(730, 324);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(controlObjectName(RulesControl::List));
    m_list->setAccessibleName(QStringLiteral("Rules"));
    m_list->setGeometry(20, 10, 690, 244);
    m_list->setHeaderLabels({QStringLiteral("File Pattern(s)"), QStringLiteral("Trigger"), QStringLiteral("Extensions"),
                             QStringLiteral("Action")});
    // Fixed widths for the four columns in header order; with sections not movable and the last
    // one not stretched, they stay as set.
    const int widths[] = {310, 130, 150, 110};
    for (int column = 0; column < 4; ++column) {
        m_list->header()->resizeSection(column, widths[column]);
    }
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformRowHeights(true);
    m_list->setItemDelegate(new CutShortTipDelegate(m_list));
    // Entered in the control map like the buttons, under its RulesControl id.
    m_controls.insert(idNumber(RulesControl::List), m_list);
    // All three signals post the same List id, so one click can post several List events; the
    // manager's handler only reads the selected row, so repeats set the same button states again.
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { postControl(RulesControl::List); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { postControl(RulesControl::List); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { postControl(RulesControl::List); });

    m_label = new QLabel(this);
    m_label->setObjectName(controlObjectName(RulesControl::RemainingLabel));
    m_label->setGeometry(10, 264, 720, 25);
    m_label->setAlignment(Qt::AlignCenter);
    QFont labelFont = font();
    labelFont.setPointSize(12);
    m_label->setFont(labelFont);
    m_controls.insert(idNumber(RulesControl::RemainingLabel), m_label);

    // The symbols alone say nothing to a screen reader.
    addButton(RulesControl::Add, QStringLiteral("+"), {20, 284, 60, 30}, QStringLiteral("Add Rule"));
    addButton(RulesControl::Remove, QStringLiteral("-"), {90, 284, 60, 30}, QStringLiteral("Remove Rule"));
    addButton(RulesControl::Edit, QStringLiteral("Edit"), {200, 284, 100, 30});
    addButton(RulesControl::Defaults, QStringLiteral("Use Default Rules"), {550, 284, 160, 30});
}

QPushButton* RulesWindow::button(RulesControl id) const
{
    // Null when the id's control is not a push button.
    return qobject_cast<QPushButton*>(control(id));
}

void RulesWindow::refillRuleRows(const RuleList& rules)
{
    // Clearing would emit itemSelectionChanged and post List events for the program's own rebuild;
    // the blocker silences the list until it goes out of scope.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    // Loaded once and shared by every row; the style's directory icon stands in when the theme has
    // no folder icon.
    const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon));
    for (const Rule& rule : rules) {
        // Each item is appended as a top-level row in list order, so row n shows rules[n], which
        // selectedRow and the manager's indexes rely on.
        auto* row = new QTreeWidgetItem(m_list, {rule.filePattern, rule.trigger, rule.extensions, rule.action});
        row->setIcon(0, folder);
    }
}

void RulesWindow::scrollToLastRow()
{
    // An empty list has no last row to scroll to.
    if (const int count = m_list->topLevelItemCount(); count > 0) {
        m_list->scrollToItem(m_list->topLevelItem(count - 1));
    }
}

void RulesWindow::removeRow(int row)
{
    const QSignalBlocker blocker(m_list);
    // takeTopLevelItem returns null for an index out of range, and deleting null does nothing.
    delete m_list->takeTopLevelItem(row);
}

int RulesWindow::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // The list allows a single selection, so the first selected item is the only one; -1 when
    // nothing is selected.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void RulesWindow::setRemainingText(const QString& text)
{
    m_label->setText(text);
}

void RulesWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window as its close button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_events.post({.kind = ProgramEventKind::WindowClose, .windowId = WindowId::Rules});
        return;
    }
    QWidget::keyPressEvent(event);
}

void RulesWindow::closeEvent(QCloseEvent* event)
{
    // The window's loop closes it, in its own order.
    event->ignore();
    // The manager's loop returns on this event, after which openRulesWindow hides the window and
    // enables the main window again.
    m_events.post({.kind = ProgramEventKind::WindowClose, .windowId = WindowId::Rules});
}

QPushButton* RulesWindow::addButton(RulesControl id, const QString& caption, const QRect& place,
                                    const QString& accessibleName)
{
    QPushButton* pushButton = makeControlButton(*this, controlObjectName(id), caption, place, accessibleName);
    connect(pushButton, &QPushButton::clicked, this, [this, id] { postControl(id); });
    // Only buttons made here are found by button(); the list and label are entered by the
    // constructor.
    m_controls.insert(idNumber(id), pushButton);
    return pushButton;
}

void RulesWindow::postControl(RulesControl id)
{
    // The event names the rules window and carries the control's id number, which the manager's
    // loop reads back as a RulesControl.
    m_events.post({.kind = ProgramEventKind::Control, .windowId = WindowId::Rules, .id = idNumber(id)});
}
