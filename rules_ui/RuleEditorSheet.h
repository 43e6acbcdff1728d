#pragma once

#include <QWidget>

class ExtensionTokenField;
class ProgramEventQueue;
class QComboBox;
class QLabel;
class QPushButton;
class RuleTextField;
enum class EditorControl;

/// Which form of the rule editor is open.
enum class EditorForm { Add, Edit };

/// The rule editor's window (window 3), window-modal over the rules window: its controls at
/// their fixed places. User actions become control events of window 3, Escape the event of
/// Cancel; a close request becomes a close event, which the editor ignores.
class RuleEditorSheet : public QWidget {
    Q_OBJECT
public:
    RuleEditorSheet(EditorForm form, ProgramEventQueue& events, QWidget& rulesWindow);

    RuleTextField* patternField = nullptr;
    QPushButton* patternBrowse = nullptr;
    QComboBox* presets = nullptr;
    QComboBox* triggers = nullptr;
    QWidget* tokenSlot = nullptr;
    QComboBox* actions = nullptr;
    RuleTextField* optionsField = nullptr;
    QPushButton* optionsBrowse = nullptr;
    QPushButton* play = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* save = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* addLabel(const QString& text, const QRect& place);
    /// Makes `label` the buddy label of `field` and `name` its accessible name.
    static void nameBy(QLabel& label, QWidget& field, const QString& name);
    /// Makes a button; `accessibleName` names it where its caption does not say enough.
    QPushButton* addButton(EditorControl id, const QString& caption, const QRect& place,
                           const QString& accessibleName = {});
    QComboBox* addPopup(EditorControl id, const QRect& place);
    RuleTextField* addTextField(EditorControl id, const QRect& place);
    void postControl(EditorControl id);

    ProgramEventQueue& m_events;
};
