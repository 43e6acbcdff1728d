/*
 * Builds the rule editor's window as a fixed-size, window-modal child of the rules window, with
 * every control at a hard-coded place; the form picks the title, heading, some label widths and
 * the save button's caption. No control acts on its own: button clicks, the user's choices in the
 * popups, edits and focus changes in the two text fields, and Escape are each posted to the
 * program event queue as a control event of the rule editor window, carrying the control's id
 * number. A close request is posted as a close event instead of closing the window. The editor's
 * loop pulls these events and decides what happens, so the sheet keeps no rule state beyond its
 * widgets, which it exposes as public pointers.
 */
#include "rules_ui/RuleEditorSheet.h"

#include "platform/AccessibleWindows.h"
#include "platform/ProgramEventQueue.h"
#include "rules_ui/ControlButton.h"
#include "rules_ui/RuleTextField.h"
#include "rules_ui/RulesIds.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

RuleEditorSheet::RuleEditorSheet(EditorForm form, ProgramEventQueue& events, QWidget& rulesWindow)
    : QWidget(&rulesWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_events(events)
{
    const bool edit = form == EditorForm::Edit;
    setObjectName(QStringLiteral("RuleEditor"));
    setAccessibleWindowRole(*this, WindowRole::Dialog);
    setWindowTitle(edit ? QStringLiteral("Edit Rule") : QStringLiteral("Add Rule"));
    // Window-modal blocks input to the rules window and the windows above it in the parent chain
    // while the editor is shown.
    setWindowModality(Qt::WindowModal);
    setFixedSize(600, 400);

    QLabel* heading = addLabel(edit ? QStringLiteral("Edit Rule") : QStringLiteral("Add Rule"), {10, 10, 590, 25});
    heading->setAlignment(Qt::AlignCenter);
    // The pattern and preset labels are 124 wide in the edit form and 120 in the add form; the
    // trigger and later labels stay 120 in both.
    const int labelWidth = edit ? 124 : 120;
    // Each field is named by its label (its buddy), as a screen reader reads it.
    QLabel* patternLabel = addLabel(QStringLiteral("File Pattern(s)"), {20, 44, labelWidth, 20});
    patternField = addTextField(EditorControl::PatternField, {140, 40, 360, 25});
    nameBy(*patternLabel, *patternField, QStringLiteral("File Pattern(s)"));
    patternBrowse = addButton(EditorControl::PatternBrowse, QStringLiteral("Browse..."), {506, 40, 70, 25},
                              QStringLiteral("Choose the folder for the pattern"));
    nameBy(*addLabel(QStringLiteral("Pattern Presets"), {20, 84, labelWidth, 20}),
           *(presets = addPopup(EditorControl::Presets, {140, 80, 320, 25})), QStringLiteral("Pattern Presets"));
    nameBy(*addLabel(QStringLiteral("Trigger"), {20, 124, 120, 20}),
           *(triggers = addPopup(EditorControl::Trigger, {140, 120, 160, 25})), QStringLiteral("Trigger"));
    addLabel(QStringLiteral("Matching\nFile Extension(s)"), {20, edit ? 164 : 160, 120, 40});
    // An empty holder at 140,160 sized 300×60; the extensions' label gets no buddy or accessible
    // name from this constructor.
    tokenSlot = new QWidget(this);
    tokenSlot->setGeometry(140, 160, 300, 60);
    nameBy(*addLabel(QStringLiteral("Action"), {20, 244, 120, 20}),
           *(actions = addPopup(EditorControl::Action, {140, 240, 150, 25})), QStringLiteral("Action"));
    QLabel* optionsLabel = addLabel(QStringLiteral("Action Options"), {20, 284, 120, 20});
    optionsField = addTextField(EditorControl::OptionsField, {140, 280, 360, 25});
    nameBy(*optionsLabel, *optionsField, QStringLiteral("Action Options"));
    optionsBrowse = addButton(EditorControl::OptionsBrowse, QStringLiteral("Browse..."), {506, 280, 70, 25},
                              QStringLiteral("Choose the sound or application"));
    // The play symbol comes from the icon theme: common UI fonts lack the "⏵" character.
    play = addButton(EditorControl::Play, QStringLiteral("Play"), {140, 312, 70, 22});
    // When the icon theme has no such icon, the style's standard play icon is used.
    play->setIcon(
        QIcon::fromTheme(QStringLiteral("media-playback-start"), style()->standardIcon(QStyle::SP_MediaPlay)));
    cancel = addButton(EditorControl::Cancel, QStringLiteral("Cancel"), {300, 356, 100, 30});
    save = addButton(EditorControl::Save, edit ? QStringLiteral("Save Changes") : QStringLiteral("Save Rule"),
                     {440, 356, 140, 30});

    // Centres the sheet on the rules window: for a 730×324 rules window at (100,100), the centre
    // is (464,261), so the 600×400 sheet moves to (164,61).
    const QRect over = rulesWindow.geometry();
    move(over.center() - QPoint(width() / 2, height() / 2));
}

void RuleEditorSheet::closeEvent(QCloseEvent* event)
{
    // The editor has no close control of its own: Cancel or a save closes it.
    event->ignore();
    // Ignoring keeps the window up; the posted close event leaves the decision to the editor's
    // loop.
    m_events.post({.kind = ProgramEventKind::WindowClose, .windowId = WindowId::RuleEditor});
}

void RuleEditorSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels, as in any dialog; an open popup list takes it for itself first.
    if (event->matches(QKeySequence::Cancel)) {
        postControl(EditorControl::Cancel);
        return;
    }
    // Every other key gets QWidget's own handling.
    QWidget::keyPressEvent(event);
}

void RuleEditorSheet::nameBy(QLabel& label, QWidget& field, const QString& name)
{
    // The buddy ties the label to the field; the accessible name is what a screen reader announces
    // for the field.
    label.setBuddy(&field);
    field.setAccessibleName(name);
}

QLabel* RuleEditorSheet::addLabel(const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, this);
    label->setGeometry(place);
    return label;
}

QPushButton* RuleEditorSheet::addButton(EditorControl id, const QString& caption, const QRect& place,
                                        const QString& accessibleName)
{
    // Every button made here posts its id when clicked, and nothing else.
    QPushButton* pushButton = makeControlButton(*this, controlObjectName(id), caption, place, accessibleName);
    connect(pushButton, &QPushButton::clicked, this, [this, id] { postControl(id); });
    return pushButton;
}

QComboBox* RuleEditorSheet::addPopup(EditorControl id, const QRect& place)
{
    auto* popup = new QComboBox(this);
    popup->setObjectName(controlObjectName(id));
    popup->setGeometry(place);
    // Only the user's choice is an event; the program's own selections are not.
    connect(popup, &QComboBox::activated, this, [this, id] { postControl(id); });
    return popup;
}

RuleTextField* RuleEditorSheet::addTextField(EditorControl id, const QRect& place)
{
    // Edits reach the loop only through textEdited, which Qt emits for the user's changes and not
    // for setText, so text the program puts in posts no event.
    auto* field = new RuleTextField(this);
    field->setObjectName(controlObjectName(id));
    field->setGeometry(place);
    field->setClearButtonEnabled(false);
    connect(field, &QLineEdit::textEdited, this, [this, id] { postControl(id); });
    // Focus in and focus out post the same id as an edit, so the loop sees one control id for all
    // three and cannot tell them apart from the event alone.
    connect(field, &RuleTextField::focusGained, this, [this, id] { postControl(id); });
    connect(field, &RuleTextField::focusLost, this, [this, id] { postControl(id); });
    return field;
}

void RuleEditorSheet::postControl(EditorControl id)
{
    // The event names the editor window and carries the control's id number, which the loop turns
    // back into an EditorControl.
    m_events.post({.kind = ProgramEventKind::Control, .windowId = WindowId::RuleEditor, .id = idNumber(id)});
}
