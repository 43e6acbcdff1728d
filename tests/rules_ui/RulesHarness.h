#pragma once

// The rules window and editor with a private home and doubles for dialogs, choosers and
// sounds. A test lists steps; each runs while a window's loop waits with nothing queued, so
// every step sees the previous step's events handled.

#include "core/ListFiles.h"
#include "core/RulesFile.h"
#include "platform/ModalTracker.h"
#include "platform/ProgramEventQueue.h"
#include "rules_ui/ExtensionTokenField.h"
#include "rules_ui/RuleEditor.h"
#include "rules_ui/RuleEditorSheet.h"
#include "rules_ui/RuleTextField.h"
#include "rules_ui/RulesContext.h"
#include "rules_ui/RulesIds.h"
#include "rules_ui/RulesManager.h"
#include "rules_ui/RulesWindow.h"
#include "rules_ui/SoundChoice.h"
#include "tests/FileBytes.h"
#include "tests/doubles/PrivateLocations.h"
#include "tests/doubles/RecordingServices.h"
#include "tests/doubles/ScriptedDialogs.h"
#include "tests/doubles/ScriptedFileChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <functional>
#include <optional>

inline Rule makeRule(const QString& pattern, const QString& trigger, const QString& extensions, const QString& action,
                     const QString& options = {})
{
    return Rule{pattern, trigger, extensions, QString(), QString(), action, options};
}

class RulesHarness {
public:
    RulesHarness()
        : locations(rulesLocations(home.path() + u'/'))
        , listFiles(locations)
        , context{rules, locations, listFiles, events, dialogs, chooser, sounds, soundChoice, quitRequested}
    {
        createDataFolder(locations);
        mainWindow.setObjectName(QStringLiteral("MainWindow"));
        mainWindow.show();
    }

    /// Starts with these rules, saved to the rules file.
    void useRules(const RuleList& initial)
    {
        rules = initial;
        saveRules(rules, locations.rulesFile());
    }
    void useDefaultRules() { useRules(defaultRules(locations)); }

    /// Adds a step to run while a loop waits.
    void then(std::function<void()> step) { m_steps.push_back(std::move(step)); }

    /// Opens the rules window and runs the steps; false when they did not finish in time.
    bool run()
    {
        return runSteps([this] { openRulesWindow(context, mainWindow); });
    }

    /// Opens the rule editor alone, over a rules window that runs no loop of its own, on `rule`
    /// (none for the add form), and runs the steps; what the editor handed back, or none when
    /// the steps did not finish in time.
    std::optional<RuleEditorResult> runEditor(const std::optional<Rule>& rule, const RuleList& otherRules)
    {
        RulesWindow rulesWindow(events, &mainWindow);
        rulesWindow.show();
        RuleEditorResult result;
        const bool finished = runSteps([&] { result = RuleEditor(context, rulesWindow, rule, otherRules).run(); });
        return finished ? std::optional(result) : std::nullopt;
    }

    // Access to the windows while the loops run.
    RulesWindow& window() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* rulesWindow = qobject_cast<RulesWindow*>(widget); rulesWindow && rulesWindow->isVisible()) {
                return *rulesWindow;
            }
        }
        qFatal("no rules window");
    }
    RuleEditorSheet* editor() const { return window().findChild<RuleEditorSheet*>(QStringLiteral("RuleEditor")); }
    ExtensionTokenField* tokenField() const { return editor() ? editor()->findChild<ExtensionTokenField*>() : nullptr; }
    QPushButton* button(RulesControl id) const { return window().button(id); }
    QString label() const { return window().control(RulesControl::RemainingLabel)->property("text").toString(); }
    QStringList rowPatterns() const
    {
        QStringList patterns;
        for (int i = 0; i < window().list().topLevelItemCount(); ++i) {
            patterns << window().list().topLevelItem(i)->text(0);
        }
        return patterns;
    }

    // What the user does.
    void click(RulesControl id) const { button(id)->click(); }
    void selectRow(int row) const { window().list().setCurrentItem(window().list().topLevelItem(row)); }
    void closeWindow() const { window().close(); }
    void choose(QComboBox* popup, const QString& text) const
    {
        const int index = popup->findText(text);
        popup->setCurrentIndex(index);
        emit popup->activated(index);
    }
    void editorClick(QPushButton* pushButton) const { pushButton->click(); }
    /// Posts an event as if a control had been used, also one that is disabled.
    template <typename Control> void post(WindowId windowId, Control id)
    {
        events.post({.kind = ProgramEventKind::Control, .windowId = windowId, .id = idNumber(id)});
    }

    /// Messages shown, as title and text.
    QStringList messages() const
    {
        QStringList shown;
        for (const ShownDialog& dialog : dialogs.shown()) {
            if (dialog.kind == ShownDialog::Kind::MessageBox) {
                shown << dialog.title + u':' + dialog.text;
            }
        }
        return shown;
    }

    QTemporaryDir home;
    const Locations locations;
    ListFiles listFiles;
    ModalTracker tracker;
    ScriptedDialogs dialogs{tracker};
    ScriptedFileChooser chooser;
    RecordingSounds sounds;
    SoundChoice soundChoice;
    ProgramEventQueue events;
    RuleList rules;
    bool quitRequested = false;
    QWidget mainWindow;
    RulesContext context;

private:
    /// Runs `runLoop` (which opens a window and runs its loop) while a ticker feeds it the steps,
    /// one each time the loop waits with nothing queued; false when they did not finish in time.
    bool runSteps(const std::function<void()>& runLoop)
    {
        QTimer ticker;
        QElapsedTimer clock;
        clock.start();
        bool timedOut = false;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!events.isEmpty() || QApplication::activePopupWidget()) {
                return;
            }
            if (!m_steps.empty()) {
                const std::function<void()> step = std::move(m_steps.front());
                m_steps.pop_front();
                step();
            } else if (clock.elapsed() > 10000) {
                timedOut = true;
                quitRequested = true;
                events.post({.kind = ProgramEventKind::Custom, .id = 0});
            }
        });
        ticker.start(0);
        runLoop();
        ticker.stop();
        return !timedOut && m_steps.empty();
    }

    static Locations rulesLocations(const QString& home)
    {
        Locations locations = privateLocations(home);
        // The editor's presets and volume triggers are about the real volumes root.
        locations.volumesRoot = Locations::linux().volumesRoot;
        locations.resourcesFolder = home + QStringLiteral("share/");
        locations.defaultRules.userDataSound = locations.resourcesFolder + QStringLiteral("alert.aiff");
        return locations;
    }

    std::deque<std::function<void()>> m_steps;
};
