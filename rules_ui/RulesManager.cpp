#include "rules_ui/RulesManager.h"

#include "core/ListFiles.h"
#include "core/RuleValidation.h"
#include "core/RulesFile.h"
#include "platform/Dialogs.h"
#include "platform/ProgramEventQueue.h"
#include "rules_ui/RuleEditor.h"
#include "rules_ui/RulesContext.h"
#include "rules_ui/RulesIds.h"
#include "rules_ui/RulesWindow.h"

#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {

/// The rules window's loop and the handlers of its buttons.
class RulesManager {
public:
    RulesManager(RulesContext& context, RulesWindow& window)
        : m_context(context)
        , m_window(window)
    {
    }

    void run()
    {
        while (!m_context.quitRequested) {
            updateRulesLabel();
            const ProgramEvent event = m_context.events.waitForEvent();
            if (event.kind == ProgramEventKind::WindowClose && event.windowId == WindowId::Rules) {
                return;
            }
            // A tray click brings the windows back (a window manager may have minimised them);
            // it and the tray menu act as in the main loop. Menu, custom and other windows'
            // events are consumed and dropped.
            if (handOverTrayEvent(m_context, event, {&m_window})) {
                continue;
            }
            if (event.kind == ProgramEventKind::Control && event.windowId == WindowId::Rules) {
                dispatchControl(event.idAs<RulesControl>());
            }
        }
    }

    void setInitialStates()
    {
        refillRuleRows();
        const qsizetype count = m_context.rules.size();
        m_window.button(RulesControl::Remove)->setEnabled(count > 0);
        m_window.button(RulesControl::Add)->setEnabled(count < MaxRules);
        m_window.button(RulesControl::Edit)->setEnabled(false);
    }

    void updateRulesLabel() { m_window.setRemainingText(remainingRulesText(m_context.rules.size())); }

private:
    void dispatchControl(RulesControl id)
    {
        switch (id) {
        case RulesControl::List:
            onListClicked();
            break;
        case RulesControl::Add:
            addRule();
            break;
        case RulesControl::Edit:
            if (const int row = m_window.selectedRow(); row >= 0) {
                editRule(row);
                saveAndReload();
            }
            break;
        case RulesControl::Defaults:
            useDefaultRules();
            break;
        case RulesControl::Remove:
            removeSelectedRule();
            break;
        default:
            break;
        }
    }

    void addRule()
    {
        const qsizetype before = m_context.rules.size();
        if (const std::optional<Rule> added = runAddForm()) {
            m_context.rules.append(*added);
        }
        saveAndReload();
        updateAddButton();
        // The new rule is the last row of the rebuilt list, which starts at its top.
        if (m_context.rules.size() > before) {
            m_window.scrollToLastRow();
        }
    }

    /// The rule the add form saved; none when it was cancelled, or when the list is full and the
    /// form did not open.
    std::optional<Rule> runAddForm()
    {
        if (m_context.rules.size() >= MaxRules) {
            m_context.dialogs.messageBox(QStringLiteral("Error!"),
                                         QStringLiteral("A maximum of %1 Rules is currently allowed.\n").arg(MaxRules),
                                         MessageBoxFlag::StopIcon);
            return std::nullopt;
        }
        return RuleEditor(m_context, m_window, std::nullopt, m_context.rules).run().savedRule;
    }

    /// Runs the edit form on the rule at `row` and stores what it hands back: the saved rule or,
    /// when nothing was saved, only a sound chosen in the form, which the rule keeps.
    void editRule(qsizetype row)
    {
        if (row >= m_context.rules.size()) {
            return;
        }
        RuleList otherRules = m_context.rules;
        otherRules.removeAt(row);
        const RuleEditorResult edit = RuleEditor(m_context, m_window, m_context.rules[row], otherRules).run();
        Rule& rule = m_context.rules[row];
        if (edit.savedRule) {
            rule = *edit.savedRule;
        } else if (edit.keptSound) {
            rule.actionOptions = *edit.keptSound;
        }
    }

    void onListClicked()
    {
        const bool selected = m_window.selectedRow() >= 0;
        m_window.button(RulesControl::Remove)->setEnabled(selected);
        m_window.button(RulesControl::Edit)->setEnabled(selected);
    }

    void useDefaultRules()
    {
        const MessageBoxResult answer = m_context.dialogs.messageBox(
            QStringLiteral("Confirm"),
            QStringLiteral("Are you sure you want to replace your Rules with the defaults?\n"), MessageBoxFlag::YesNo);
        if (answer != MessageBoxResult::Yes) {
            return;
        }
        m_context.rules.clear();
        m_window.refillRuleRows(m_context.rules);
        m_context.listFiles.installDefaultRules(m_context.rules);
        saveAndReload();
        updateAddButton();
    }

    void removeSelectedRule()
    {
        const int row = m_window.selectedRow();
        if (row >= 0 && row < m_context.rules.size()) {
            m_context.rules.removeAt(row);
            m_window.removeRow(row);
            // Rebuilt from the reloaded list, so rows and rules stay in step even when the file
            // could not be written and the reload brought the rule back.
            saveAndReload();
        }
        updateAddButton();
        if (m_context.rules.isEmpty()) {
            m_window.button(RulesControl::Remove)->setEnabled(false);
            m_window.button(RulesControl::Edit)->setEnabled(false);
        }
    }

    /// Writes the list, reads it back (so the rows show what the file holds) and rebuilds the rows.
    /// A rules file this run keeps as it is is neither written nor read: the list in memory stands.
    void saveAndReload()
    {
        if (!m_context.listFiles.keepsRulesFile()) {
            m_context.listFiles.saveRules(m_context.rules);
            loadRules(m_context.rules, m_context.locations.rulesFile());
        }
        refillRuleRows();
    }

    void refillRuleRows() { m_window.refillRuleRows(m_context.rules); }

    void updateAddButton() { m_window.button(RulesControl::Add)->setEnabled(m_context.rules.size() < MaxRules); }

    RulesContext& m_context;
    RulesWindow& m_window;
};

} // namespace

void openRulesWindow(RulesContext& context, QWidget& mainWindow)
{
    context.dialogs.activateSelf();
    // A child window of the main window: the window manager keeps it above that one (transient
    // for it), so a click on the disabled main window cannot bury the one window taking input.
    RulesWindow window(context.events, &mainWindow);
    const QRect over = mainWindow.frameGeometry();
    QPoint place = over.center() - QPoint(window.width() / 2, window.height() / 2);
    // The main window hangs under the tray icon, often at a screen edge: keep this one whole.
    if (const QScreen* screen = mainWindow.screen()) {
        const QRect area = screen->availableGeometry();
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - window.width())));
        place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - window.height())));
    }
    window.move(place);
    window.show();
    mainWindow.setEnabled(false);
    // Disabling a widget disables its child windows too; this one stays usable.
    window.setEnabled(true);

    RulesManager manager(context, window);
    manager.updateRulesLabel();
    manager.setInitialStates();
    window.raise();
    window.activateWindow();
    window.list().setFocus();
    manager.run();

    window.hide();
    mainWindow.setEnabled(true);
    if (mainWindow.isVisible()) {
        mainWindow.activateWindow();
    }
}
