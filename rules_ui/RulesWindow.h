#pragma once

#include "core/Rule.h"
#include "platform/ProgramEvent.h"
#include "rules_ui/RulesIds.h"

#include <QHash>
#include <QWidget>

class ProgramEventQueue;
class QLabel;
class QPushButton;
class QTreeWidget;

/// The rules window (window 2): the list of rules (a cell cut short shows its whole text as
/// its tool tip), the remaining-rules label and the four buttons at their fixed places. Clicks
/// become control events and the close button a close event of window 2; the window decides
/// nothing itself.
class RulesWindow : public QWidget {
    Q_OBJECT
public:
    explicit RulesWindow(ProgramEventQueue& events, QWidget* parent = nullptr);

    /// The control with this id, or null.
    QWidget* control(RulesControl id) const { return m_controls.value(idNumber(id)); }
    QPushButton* button(RulesControl id) const;
    QTreeWidget& list() const { return *m_list; }

    /// Removes every row and adds one per rule, in list order.
    void refillRuleRows(const RuleList& rules);
    /// Scrolls the list so that its last row is in view.
    void scrollToLastRow();
    /// Removes the row at `row`.
    void removeRow(int row);
    /// The selected row, or -1.
    int selectedRow() const;
    void setRemainingText(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Makes a button; `accessibleName` names it where its caption is only a symbol.
    QPushButton* addButton(RulesControl id, const QString& caption, const QRect& place,
                           const QString& accessibleName = {});
    void postControl(RulesControl id);

    ProgramEventQueue& m_events;
    /// By id number: Qt has no hash of an enum class.
    QHash<int, QWidget*> m_controls;
    QTreeWidget* m_list = nullptr;
    QLabel* m_label = nullptr;
};
