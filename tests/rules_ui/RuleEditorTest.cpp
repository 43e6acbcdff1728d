/*
 * Drives the rule editor sheet through RulesHarness: each test queues steps with harness.then,
 * harness.run plays them in order, and the test then checks the resulting rule list, the rules
 * file, the shown messages, the chooser calls and the sounds played. The editor is opened from the
 * rules window with Add or Edit; most scenarios end with the sheet closed and then closeWindow.
 * Messages are compared as "Kind:text" strings, such as "Error!:...\n" or "Limit:...". Helpers
 * sample painted pixels to judge chip colours and the visibility of a chip's remove cross.
 */
#include "core/EventLine.h"
#include "rules_ui/ActionOptionsRow.h"
#include "tests/actions/SoundFixtures.h"
#include "tests/rules_ui/RulesHarness.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

/// How far apart two colours are, 0 to 441.
double colourDistance(const QColor& a, const QColor& b)
{
    // Straight-line distance in RGB space; black against white gives sqrt(3 × 255²) ≈ 441.7, the
    // top of the range.
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

/// How much the middle of a painted button stands out from its most common colour there: a
/// glyph that cannot be seen gives little.
double glyphContrast(const QImage& image)
{
    // The central rectangle is half the width and half the height. For a 16×16 image it spans x
    // and y from 4 to 11, since bottom() and right() are inclusive (4 + 8 − 1).
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    QHash<QRgb, int> counts;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // The background is the colour found most often in the middle. On a tie, max_element keeps the
    // first one met in hash order.
    const QRgb background = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](auto a, auto b) {
                                return a.second < b.second;
                            })->first;
    // The result is the largest distance of any single pixel from that background, so one strongly
    // different pixel is enough to give a high value; aChipsCrossStaysVisibleUnderThePointer
    // requires more than 120.
    double contrast = 0;
    for (auto [colour, count] : counts.asKeyValueRange()) {
        contrast = std::max(contrast, colourDistance(QColor(colour), QColor(background)));
    }
    return contrast;
}

// Only chips visible within the field are kept, so hidden chip widgets are skipped.
QList<QWidget*> liveChips(ExtensionTokenField& field)
{
    QList<QWidget*> chips;
    for (QWidget* chip : field.findChildren<QWidget*>(QStringLiteral("tokenChip"))) {
        if (chip->isVisibleTo(&field)) {
            chips.append(chip);
        }
    }
    // Sorting by (y, x) gives reading order, so first() is the top-left chip whatever order
    // findChildren returns.
    std::sort(chips.begin(), chips.end(),
              [](QWidget* a, QWidget* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    return chips;
}

/// The colour of a chip's own background, left of its label.
QColor chipColour(QWidget& chip)
{
    // grab paints the chip with its current palette, so the dimming of a disabled field shows up
    // in the sampled pixel at x = 4, half-way down.
    const QImage image = chip.grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

// Messages are matched exactly, including the kind before the colon and the trailing line break.
const QString TooLong = QStringLiteral(
    "Error!:The audio duration is too long.\nThis program only allows audio files up to 4 seconds long.\n");
// Shown when a saved rule has the same pattern, trigger and extensions as another; duplicateTest
// shows which differences count.
const QString Duplicate = QStringLiteral(
    "Error!:A rule cannot be created with the same path, condition, and file extension(s) as another.\n");

// Several tests compare saved rules against this one, so its pattern, trigger, single ".png"
// extension and Log Event action define what a "same rule" is there.
Rule downloadsRule()
{
    return makeRule(QStringLiteral("/home/*/Downloads/*"), QStringLiteral("Created"), QStringLiteral(".png"),
                    QStringLiteral("Log Event"));
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies rows that QFETCH reads in
// the slot of the same name without the suffix.
class RuleEditorTest : public QObject {
    Q_OBJECT

private slots:
    // The add form opens window-modal with 10 presets, 6 triggers and four default extension
    // tokens. Browse for options and Play start disabled. Cancelling leaves the default rules
    // unchanged.
    void addFormOpensWithItsDefaults()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            RuleEditorSheet* editor = harness.editor();
            QVERIFY(editor);
            QCOMPARE(editor->windowModality(), Qt::WindowModal);
            QCOMPARE(editor->save->text(), QStringLiteral("Save Rule"));
            QCOMPARE(editor->patternField->placeholderText(), QStringLiteral("Enter or choose a directory path"));
            QCOMPARE(editor->presets->currentText(), QStringLiteral("Custom..."));
            QCOMPARE(editor->presets->count(), 10);
            QCOMPARE(editor->triggers->currentText(), QStringLiteral("Created"));
            QCOMPARE(editor->triggers->count(), 6);
            QCOMPARE(harness.tokenField()->tokens(), (QStringList{".mp4", ".zip", ".html", ".png"}));
            QCOMPARE(editor->actions->currentText(), QStringLiteral("Display Alert"));
            QCOMPARE(editor->optionsField->placeholderText(),
                     QStringLiteral("Enter a custom message up to 128 characters"));
            QVERIFY(!editor->optionsBrowse->isEnabled());
            QVERIFY(!editor->play->isEnabled());
            harness.editorClick(editor->cancel);
        });
        harness.then([&] {
            QVERIFY(!harness.editor());
            harness.closeWindow();
        });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules, defaultRules(harness.locations));
    }

    void addFormVolumePreset()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] { harness.choose(harness.editor()->presets, QStringLiteral("/media/*")); });
        harness.then([&] {
            RuleEditorSheet* editor = harness.editor();
            QCOMPARE(editor->patternField->text(), QStringLiteral("/media/*"));
            QCOMPARE(editor->triggers->count(), 2);
            QCOMPARE(editor->triggers->currentText(), QStringLiteral("Volume Mounted"));
            QVERIFY(!harness.tokenField()->isEnabled());
            QVERIFY(!editor->presets->isEnabled());
            harness.editorClick(editor->save); // the default rule has this pattern and trigger
        });
        harness.then([&] {
            QCOMPARE(harness.messages(), QStringList{Duplicate});
            harness.choose(harness.editor()->triggers, QStringLiteral("Volume Unmounted"));
        });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules.size(), 7);
        QCOMPARE(harness.rules.last(), makeRule(QStringLiteral("/media/*"), QStringLiteral("Volume Unmounted"),
                                                QString(), QStringLiteral("Display Alert")));
    }

    void addFormVolumePatternsAreTrimmedAtSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("folder contents") << QStringLiteral("/media/Backup/*") << QStringLiteral("/media/Backup");
        QTest::newRow("volumes root") << QStringLiteral("/media/") << QStringLiteral("/media/*");
        // Offered the volume triggers (the test trims) but not trimmed at save (that test does not).
        QTest::newRow("leading space") << QStringLiteral(" /media/Backup/") << QStringLiteral("/media/Backup/*");
    }

    // itemText(0) checks that typing a volume pattern alone is enough to put the volume triggers
    // first. The saved rule has no extensions even though the add form opened with four.
    void addFormVolumePatternsAreTrimmedAtSave()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] { QTest::keyClicks(harness.editor()->patternField, typed); });
        harness.then([&] {
            QCOMPARE(harness.editor()->triggers->itemText(0), QStringLiteral("Volume Mounted"));
            harness.choose(harness.editor()->triggers, QStringLiteral("Volume Unmounted"));
        });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules.size(), 1);
        QCOMPARE(harness.rules[0].filePattern, stored);
        QCOMPARE(harness.rules[0].extensions, QString());
    }

    /// "|" and line breaks cannot be in a rule: typed or pasted, they are refused with a word at
    /// the field instead of vanishing.
    void aRefusedCharacterIsSaidAtTheField()
    {
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            RuleTextField* pattern = harness.editor()->patternField;
            QTest::keyClicks(pattern, QStringLiteral("/tmp/a"));
            QVERIFY(!QToolTip::isVisible());
            // Only the bar and the line feed are dropped from the inserted text, so "/tmp/a" plus
            // "|b\nc" becomes "/tmp/abc", and the tooltip appears only now.
            pattern->insert(QStringLiteral("|b\nc"));
            QCOMPARE(pattern->text(), QStringLiteral("/tmp/abc"));
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), RuleTextField::refusalText());
            QCOMPARE(RuleTextField::refusalText(),
                     QStringLiteral("A rule cannot hold the character \"|\" or a line break."));
            QToolTip::hideText();
            // Cancel goes in as a program event for the editor window instead of a click, and the
            // tooltip is hidden before it.
            harness.post(WindowId::RuleEditor, EditorControl::Cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    void editFormVolumePresetIsTrimmed()
    {
        RulesHarness harness;
        harness.useRules({downloadsRule()});
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            // Settle the focus first: any event of the pattern field brings back the stored trigger.
            QVERIFY(QTest::qWaitForWindowActive(harness.editor()));
            harness.editor()->presets->setFocus();
        });
        harness.then([&] {
            QCOMPARE(harness.editor()->save->text(), QStringLiteral("Save Changes"));
            harness.choose(harness.editor()->triggers, QStringLiteral("Deleted"));
        });
        harness.then([&] { harness.choose(harness.editor()->presets, QStringLiteral("/media/*")); });
        harness.then([&] {
            RuleEditorSheet* editor = harness.editor();
            QCOMPARE(editor->patternField->text(), QStringLiteral("/media"));
            QCOMPARE(editor->triggers->count(), 6);
            QCOMPARE(editor->triggers->currentText(), QStringLiteral("Deleted"));
            QVERIFY(harness.tokenField()->isEnabled());
            QVERIFY(editor->presets->isEnabled());
            harness.editorClick(editor->save);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules, (RuleList{makeRule(QStringLiteral("/media"), QStringLiteral("Deleted"),
                                                   QStringLiteral(".png"), QStringLiteral("Log Event"))}));
    }

    // A focusGained signal from the pattern field puts the add form's trigger back to Created,
    // undoing the Deleted chosen just before.
    void clickingIntoThePatternFieldResetsTheAddFormTrigger()
    {
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] { harness.choose(harness.editor()->triggers, QStringLiteral("Deleted")); });
        harness.then([&] { emit harness.editor()->patternField->focusGained(); });
        harness.then([&] {
            QCOMPARE(harness.editor()->triggers->currentText(), QStringLiteral("Created"));
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    void duplicateTest_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("reserved1");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same") << QStringLiteral("/home/*/Downloads/*") << QStringLiteral(".png") << QString() << true;
        QTest::newRow("letter case") << QStringLiteral("/home/*/downloads/*") << QStringLiteral(".png") << QString()
                                     << false;
        QTest::newRow("PNG token") << QStringLiteral("/home/*/Downloads/*") << QStringLiteral("PNG") << QString()
                                   << true;
        QTest::newRow("trailing slash") << QStringLiteral("/home/*/Downloads/") << QStringLiteral(".png") << QString()
                                        << false;
        QTest::newRow("stored reserved1")
            << QStringLiteral("/home/*/Downloads/*") << QStringLiteral(".png") << QStringLiteral("x") << false;
    }

    // setTokens replaces the four default tokens with the single row token, and Log Event matches
    // the stored rule's action. A refused save leaves the editor open with the Duplicate message;
    // an accepted one closes it and adds a second rule.
    void duplicateTest()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, token);
        QFETCH(QString, reserved1);
        QFETCH(bool, refused);
        RulesHarness harness;
        Rule stored = downloadsRule();
        stored.reserved1 = reserved1;
        harness.useRules({stored});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            RuleEditorSheet* editor = harness.editor();
            QTest::keyClicks(editor->patternField, pattern);
            harness.tokenField()->setTokens({token});
            harness.choose(editor->actions, QStringLiteral("Log Event"));
        });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] {
            QCOMPARE(harness.editor() != nullptr, refused);
            if (refused) {
                QCOMPARE(harness.messages(), QStringList{Duplicate});
                harness.editorClick(harness.editor()->cancel);
            }
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules.size(), refused ? 1 : 2);
    }

    // Row 1 is a plain downloadsRule, so saving it unchanged succeeds. Row 0 differs only in
    // reserved1/reserved2, but saving it from the edit form empties reserved1 and it becomes equal
    // to row 1, hence Duplicate. After the cancel, row 0 keeps reserved2.
    void editingARuleWithoutChangesSavesAndEmptiesReserved1()
    {
        RulesHarness harness;
        Rule stored = downloadsRule();
        stored.reserved1 = QStringLiteral("hand-made");
        stored.reserved2 = QStringLiteral("kept");
        harness.useRules({stored, downloadsRule()});
        harness.then([&] { harness.selectRow(1); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] {
            QCOMPARE(harness.messages(), QStringList{Duplicate}); // now both are the same rule
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules[1], downloadsRule());
        QCOMPARE(harness.rules[0].reserved2, QStringLiteral("kept"));
    }

    // A stored rule with 10 extensions loads all 10 into the edit form, but saving it is refused
    // with a Note dialog.
    void tenExtensionsAreRefusedThenCutAtTheFirstChange()
    {
        RulesHarness harness;
        harness.useRules({makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"),
                                   QStringLiteral(".a,.b,.c,.d,.e,.f,.g,.h,.i,.j"), QStringLiteral("Log Event"))});
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QCOMPARE(harness.tokenField()->tokens().size(), 10);
            harness.editorClick(harness.editor()->save);
        });
        harness.then([&] {
            QCOMPARE(harness.messages(),
                     QStringList{QStringLiteral(
                         "Error!:You have added too many file extensions. A maximum of 8 is allowed.\n")});
            QCOMPARE(harness.dialogs.shown().back().icon, DialogIcon::Note);
            // Removing ".j" leaves 9 tokens, and this first change cuts the list to 8, dropping
            // ".i" as well and showing the Limit message; the save that follows stores 8.
            harness.tokenField()->removeToken(9);
        });
        harness.then([&] {
            QCOMPARE(harness.tokenField()->tokens(), (QStringList{".a", ".b", ".c", ".d", ".e", ".f", ".g", ".h"}));
            QCOMPARE(harness.messages().last(), QStringLiteral("Limit:Maximum of 8 extensions allowed."));
            harness.editorClick(harness.editor()->save);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules[0].extensions, QStringLiteral(".a,.b,.c,.d,.e,.f,.g,.h"));
    }

    // Typed tokens are kept as written, without adding a dot or changing case. Four defaults plus
    // "PNG", "jpg" make 6, "c" with Return makes 7, and in "d,e" the "e" is refused with one Limit
    // message. A pasted list of ten keeps the first eight and gives a second message. Backspace in
    // an empty entry removes the last token. A typed bar is dropped, so "a|b," makes "ab".
    void typedAndPastedTokensStopAtEight()
    {
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            ExtensionTokenField* field = harness.tokenField();
            QTest::keyClicks(field->entry(), QStringLiteral("PNG,jpg,"));
            QCOMPARE(field->tokens(), (QStringList{".mp4", ".zip", ".html", ".png", "PNG", "jpg"}));
            QTest::keyClicks(field->entry(), QStringLiteral("c"));
            QTest::keyClick(field->entry(), Qt::Key_Return);
            QTest::keyClicks(field->entry(), QStringLiteral("d,e"));
            QCOMPARE(field->tokens().size(), 8);
            QCOMPARE(field->tokens().last(), QStringLiteral("d"));
            QCOMPARE(harness.messages(), QStringList{QStringLiteral("Limit:Maximum of 8 extensions allowed.")});
            field->setTokens({});
            QGuiApplication::clipboard()->setText(QStringLiteral("a,b,c,d,e,f,g,h,i,j"));
            field->entry()->paste();
            QCOMPARE(field->tokens(), (QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}));
            QCOMPARE(harness.messages().size(), 2);
            field->setTokens({});
            harness.tokenField()->setTokens({QStringLiteral("x")});
            QTest::keyClick(field->entry(), Qt::Key_Backspace);
            QCOMPARE(field->tokens(), QStringList());
            QTest::keyClicks(field->entry(), QStringLiteral("a|b,"));
            QCOMPARE(field->tokens(), QStringList{QStringLiteral("ab")});
        });
        harness.then([&] { harness.editorClick(harness.editor()->cancel); });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    // " launch app" selects Launch App, so the match ignores case and leading spaces. "Beep"
    // matches no action: the index is −1, the options field has no typing limit, and saving is
    // refused until an action is chosen.
    void actionIsMatchedIgnoringCase()
    {
        RulesHarness harness;
        harness.useRules(
            {makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QString(), QStringLiteral(" launch app")),
             makeRule(QStringLiteral("/tmp/b"), QStringLiteral("Created"), QString(), QStringLiteral("Beep"))});
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QCOMPARE(harness.editor()->actions->currentText(), QStringLiteral("Launch App"));
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.selectRow(1); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QCOMPARE(harness.editor()->actions->currentIndex(), -1);
            QCOMPARE(harness.editor()->optionsField->typingLimit(), OptionsTypingLimit::None);
            harness.editorClick(harness.editor()->save);
        });
        harness.then([&] {
            QCOMPARE(harness.messages(), QStringList{QStringLiteral("Error!:You must select an Action.\n")});
            harness.choose(harness.editor()->actions, QStringLiteral("Flash Screen"));
        });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules[1].action, QStringLiteral("Flash Screen"));
    }

    // A pattern of spaces only counts as empty. The add form and the edit form word the error
    // differently, and neither saves, so the list keeps its one rule.
    void emptyPatternMessagesDifferByForm()
    {
        RulesHarness harness;
        harness.useRules({downloadsRule()});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] { QTest::keyClicks(harness.editor()->patternField, QStringLiteral("   ")); });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] { harness.editorClick(harness.editor()->cancel); });
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] { harness.editor()->patternField->setText(QStringLiteral("  ")); });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] { harness.editorClick(harness.editor()->cancel); });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.messages(), (QStringList{QStringLiteral("Error!:The File Path Pattern cannot be empty.\n"),
                                                  QStringLiteral("Error!:Path Pattern cannot be empty.\n")}));
        QCOMPARE(harness.rules, RuleList{downloadsRule()});
    }

    // The add form opens with Display Alert, which caps typed options at 128 characters. The
    // pattern is capped at 1024 after the bar is dropped, hence the "/tmp/ab" start. Pasting drops
    // both the bar and the line break. In the edit form of a Play Sound rule, typed options are
    // capped at 1024 instead.
    void typingLimitsAndRefusedCharacters()
    {
        RulesHarness harness;
        harness.useRules(
            {makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QString(), QStringLiteral("Play Sound"))});
        const QString longPath = u'/' + QString(300, u'p');
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            RuleEditorSheet* editor = harness.editor();
            QTest::keyClicks(editor->optionsField, QString(130, u'm'));
            QCOMPARE(editor->optionsField->text().size(), 128);
            QTest::keyClicks(editor->patternField, QStringLiteral("/tmp/a|b") + QString(1100, u'x'));
            QCOMPARE(editor->patternField->text().size(), 1024);
            QVERIFY(editor->patternField->text().startsWith(QStringLiteral("/tmp/ab")));
            editor->patternField->clear();
            QGuiApplication::clipboard()->setText(QStringLiteral("/tmp/x|\ny"));
            editor->patternField->paste();
            QCOMPARE(editor->patternField->text(), QStringLiteral("/tmp/xy"));
            editor->optionsField->clear();
            QTest::keyClicks(editor->optionsField, QStringLiteral("Look|here"));
            QCOMPARE(editor->optionsField->text(), QStringLiteral("Lookhere"));
            harness.chooser.queueChoice(longPath + QStringLiteral(".aiff"));
            harness.choose(editor->actions, QStringLiteral("Play Sound"));
        });
        harness.then([&] { harness.editorClick(harness.editor()->optionsBrowse); });
        harness.then([&] {
            QCOMPARE(harness.editor()->optionsField->text(), longPath + QStringLiteral(".aiff")); // shown whole
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            RuleTextField* field = harness.editor()->optionsField;
            field->clear();
            QTest::keyClicks(field, QString(1030, u'q'));
            QCOMPARE(field->text().size(), 1024);
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    // Flash Screen empties the options and disables them and their Browse button. Going back to
    // Display Alert enables the field again but does not restore "Hello". Launch App browses from
    // /usr/share/applications, and the chosen path is saved as the options.
    void flashScreenAndLogEventEmptyAndDisableTheOptions()
    {
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            QTest::keyClicks(harness.editor()->optionsField, QStringLiteral("Hello"));
            harness.choose(harness.editor()->actions, QStringLiteral("Flash Screen"));
        });
        harness.then([&] {
            RuleEditorSheet* editor = harness.editor();
            QCOMPARE(editor->optionsField->text(), QString());
            QVERIFY(!editor->optionsField->isEnabled());
            QVERIFY(!editor->optionsBrowse->isEnabled());
            harness.choose(editor->actions, QStringLiteral("Display Alert"));
        });
        harness.then([&] {
            QVERIFY(harness.editor()->optionsField->isEnabled());
            QCOMPARE(harness.editor()->optionsField->text(), QString());
            harness.choose(harness.editor()->actions, QStringLiteral("Launch App"));
        });
        harness.then([&] {
            QCOMPARE(harness.editor()->optionsField->placeholderText(), QStringLiteral("Select an .app bundle"));
            harness.chooser.queueChoice(QStringLiteral("/opt/Editor.app/"));
            harness.editorClick(harness.editor()->optionsBrowse);
        });
        harness.then([&] {
            QCOMPARE(harness.chooser.lastStartFolder, QStringLiteral("/usr/share/applications"));
            QCOMPARE(harness.chooser.lastTitle, QStringLiteral("Select an application"));
            QTest::keyClicks(harness.editor()->patternField, QStringLiteral("/tmp/*"));
        });
        harness.then([&] { harness.editorClick(harness.editor()->save); });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules.last().actionOptions, QStringLiteral("/opt/Editor.app/"));
    }

    // Browse for Launch App asks only the application chooser, once, and the chosen desktop file
    // becomes the options text and is saved.
    void launchAppBrowseChoosesAnApplicationFile()
    {
        RulesHarness harness;
        const QString chosen = QStringLiteral("/usr/share/applications/org.example.Editor.desktop");
        harness.useRules({makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QString(),
                                   QStringLiteral("Launch App"), QStringLiteral("/opt/Old/"))});
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QVERIFY(harness.editor()->optionsBrowse->isEnabled());
            harness.chooser.queueChoice(chosen);
            harness.editorClick(harness.editor()->optionsBrowse);
        });
        harness.then([&] {
            QCOMPARE(harness.chooser.applicationsAsked, 1);
            QCOMPARE(harness.chooser.foldersAsked, 0);
            QCOMPARE(harness.chooser.filesAsked, 0);
            QCOMPARE(harness.chooser.lastTitle, QStringLiteral("Select an application"));
            QCOMPARE(harness.chooser.lastStartFolder, QStringLiteral("/usr/share/applications"));
            QCOMPARE(harness.editor()->optionsField->text(), chosen);
            harness.editorClick(harness.editor()->save);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules.last().actionOptions, chosen);
    }

    // The sample counts at 44100 a second give 4.9 s and 5.0 s. Five seconds is refused with a
    // Caution dialog, and the chooser reopens at once.
    void soundLengthsAndTheEditFormStoreOnChoice()
    {
        RulesHarness harness;
        const QString shortSound = harness.home.filePath(QStringLiteral("short.aiff"));
        const QString fiveSeconds = harness.home.filePath(QStringLiteral("five.aiff"));
        QVERIFY(writeToneAiff(shortSound, 216090));  // 4.9 s
        QVERIFY(writeToneAiff(fiveSeconds, 220500)); // 5.0 s
        harness.useRules({makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QString(),
                                   QStringLiteral("Play Sound"), QStringLiteral("/x/Old.AIFF"))});
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QVERIFY(!harness.editor()->play->isEnabled()); // ".AIFF" is not ".aiff"
            QVERIFY(harness.editor()->optionsBrowse->isEnabled());
            harness.chooser.queueChoice(fiveSeconds);
            harness.chooser.queueChoice(QString()); // cancelled when it reopens
            // The reopened chooser takes the empty queued choice, so filesAsked reaches 2 and the
            // field keeps "/x/Old.AIFF".
            harness.editorClick(harness.editor()->optionsBrowse);
        });
        harness.then([&] {
            QCOMPARE(harness.chooser.filesAsked, 2);
            QCOMPARE(harness.messages(), QStringList{TooLong});
            QCOMPARE(harness.dialogs.shown().back().icon, DialogIcon::Caution);
            QCOMPARE(harness.chooser.lastTitle, QStringLiteral("Select an AIFF Audio File"));
            QCOMPARE(harness.editor()->optionsField->text(), QStringLiteral("/x/Old.AIFF"));
            harness.chooser.queueChoice(shortSound);
            harness.editorClick(harness.editor()->optionsBrowse);
        });
        harness.then([&] {
            QVERIFY(harness.editor()->play->isEnabled());
            harness.editorClick(harness.editor()->play);
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        // Although the form ends with Cancel, the edit form has already stored the accepted sound
        // in the rule and in the rules file at the moment it was chosen.
        QCOMPARE(harness.sounds.calls, QStringList{QStringLiteral("play ") + shortSound});
        QCOMPARE(harness.rules[0].actionOptions, shortSound);
        QVERIFY(fileBytes(harness.locations.rulesFile()).contains(shortSound.toUtf8()));
        QVERIFY(harness.soundChoice.chosenSoundPath.isEmpty()); // the edit form never sets it
    }

    // Rows: how the editor ends, and whether a sound was chosen with Browse first.
    void theEditorHandsBackTheRuleAndTheKeptSoundAndWritesNothing_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("chooseSound");
        QTest::newRow("cancel") << QStringLiteral("cancel") << false;
        QTest::newRow("cancel after choosing a sound") << QStringLiteral("cancel") << true;
        QTest::newRow("quit after choosing a sound") << QStringLiteral("quit") << true;
        QTest::newRow("save after choosing a sound and typing over it") << QStringLiteral("save") << true;
    }

    /// The editor works on its own copy of the rule: whatever happens in it, the list and the
    /// file are its caller's to change.
    void theEditorHandsBackTheRuleAndTheKeptSoundAndWritesNothing()
    {
        QFETCH(QString, ending);
        QFETCH(bool, chooseSound);
        RulesHarness harness;
        const QString sound = harness.home.filePath(QStringLiteral("chosen.aiff"));
        QVERIFY(writeToneAiff(sound, 4410));
        Rule stored = makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QStringLiteral(".png"),
                               QStringLiteral("Play Sound"), QStringLiteral("/x/old.aiff"));
        stored.reserved1 = QStringLiteral("hand-made");
        stored.reserved2 = QStringLiteral("kept");
        harness.useRules({stored});
        const QByteArray fileBefore = fileBytes(harness.locations.rulesFile());
        harness.then([&] {
            harness.editor()->patternField->setText(QStringLiteral("/tmp/changed/*"));
            if (chooseSound) {
                harness.chooser.queueChoice(sound);
                harness.editorClick(harness.editor()->optionsBrowse);
            }
        });
        harness.then([&] {
            if (ending == QLatin1String("save")) {
                harness.editor()->optionsField->setText(QStringLiteral("/x/typed.aiff"));
                harness.editorClick(harness.editor()->save);
            } else if (ending == QLatin1String("cancel")) {
                harness.editorClick(harness.editor()->cancel);
            } else {
                // The quit ending sets quitRequested and posts a Custom event of id 0 instead of
                // clicking a control.
                harness.quitRequested = true;
                harness.events.post({.kind = ProgramEventKind::Custom, .id = 0});
            }
        });
        const std::optional<RuleEditorResult> result = harness.runEditor(stored, {});
        QVERIFY(result);
        Rule saved = stored;
        saved.filePattern = QStringLiteral("/tmp/changed/*");
        saved.reserved1.clear();
        saved.actionOptions = QStringLiteral("/x/typed.aiff");
        QCOMPARE(result->savedRule, ending == QLatin1String("save") ? std::optional(saved) : std::nullopt);
        QCOMPARE(result->keptSound, chooseSound ? std::optional(sound) : std::nullopt);
        QCOMPARE(harness.rules, RuleList{stored});
        QCOMPARE(fileBytes(harness.locations.rulesFile()), fileBefore);
    }

    // Rows: Cancel or quit, each with and without a sound chosen through Browse.
    void closingTheEditFormUnsavedKeepsTheListButAChosenSound_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("chooseSound");
        QTest::newRow("cancel") << QStringLiteral("cancel") << false;
        QTest::newRow("quit") << QStringLiteral("quit") << false;
        QTest::newRow("cancel after choosing a sound") << QStringLiteral("cancel") << true;
        QTest::newRow("quit after choosing a sound") << QStringLiteral("quit") << true;
    }

    /// Every field changed and then the form closed without saving: the list, its rows and the
    /// file stay as they were, except for a sound chosen with Browse, which the rule keeps.
    void closingTheEditFormUnsavedKeepsTheListButAChosenSound()
    {
        // Every field is changed before closing. Without a chosen sound, a typed path goes into
        // the options instead and is dropped with the rest.
        QFETCH(QString, ending);
        QFETCH(bool, chooseSound);
        RulesHarness harness;
        const QString sound = harness.home.filePath(QStringLiteral("chosen.aiff"));
        QVERIFY(writeToneAiff(sound, 4410));
        const Rule first = downloadsRule();
        const Rule second = makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QStringLiteral(".png"),
                                     QStringLiteral("Play Sound"), QStringLiteral("/x/old.aiff"));
        harness.useRules({first, second});
        harness.then([&] { harness.selectRow(1); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            RuleEditorSheet* editor = harness.editor();
            editor->patternField->setText(QStringLiteral("/tmp/changed/*"));
            harness.choose(editor->triggers, QStringLiteral("Deleted"));
            harness.tokenField()->setTokens({QStringLiteral(".zip")});
            if (chooseSound) {
                harness.chooser.queueChoice(sound);
                harness.editorClick(editor->optionsBrowse);
            } else {
                editor->optionsField->setText(QStringLiteral("/x/typed.aiff"));
            }
        });
        harness.then([&] { harness.choose(harness.editor()->actions, QStringLiteral("Log Event")); });
        harness.then([&] {
            if (ending == QLatin1String("cancel")) {
                harness.editorClick(harness.editor()->cancel);
            } else {
                harness.quitRequested = true;
                harness.events.post({.kind = ProgramEventKind::Custom, .id = 0});
            }
        });
        // The list rows are checked only after Cancel, since a quit ends the run without a
        // closeWindow step.
        if (ending == QLatin1String("cancel")) {
            harness.then([&] {
                QCOMPARE(harness.rowPatterns(), (QStringList{first.filePattern, second.filePattern}));
                harness.closeWindow();
            });
        }
        QVERIFY(harness.run());
        Rule kept = second;
        if (chooseSound) {
            kept.actionOptions = sound;
        }
        QCOMPARE(harness.rules, (RuleList{first, kept}));
        // The file must match the list exactly, so a kept sound is also written to disk.
        QCOMPARE(fileBytes(harness.locations.rulesFile()), rulesFileContents(harness.rules));
    }

    // In the add form, Play is enabled even before a sound is chosen; after a cancelled chooser it
    // plays nothing. The add form records a chosen sound in soundChoice.chosenSoundPath, and each
    // Play click plays once, giving two calls. Its chooser title is worded "AIFF audio file",
    // unlike the edit form's "AIFF Audio File".
    void addFormPlayAfterACancelledChooserPlaysNothing()
    {
        RulesHarness harness;
        const QString sound = harness.home.filePath(QStringLiteral("blip.aiff"));
        QVERIFY(writeToneAiff(sound, 4410));
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] { harness.choose(harness.editor()->actions, QStringLiteral("Play Sound")); });
        harness.then([&] {
            QCOMPARE(harness.editor()->optionsField->placeholderText(),
                     QStringLiteral("Select a custom .AIFF audio file"));
            harness.editorClick(harness.editor()->optionsBrowse); // cancelled
        });
        harness.then([&] {
            QVERIFY(harness.editor()->play->isEnabled());
            harness.editorClick(harness.editor()->play);
            QVERIFY(harness.sounds.calls.isEmpty());
            harness.chooser.queueChoice(sound);
            harness.editorClick(harness.editor()->optionsBrowse);
        });
        harness.then([&] {
            QCOMPARE(harness.chooser.lastTitle, QStringLiteral("Select an AIFF audio file"));
            QCOMPARE(harness.soundChoice.chosenSoundPath, sound);
            harness.editorClick(harness.editor()->play);
            harness.editorClick(harness.editor()->play);
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.sounds.calls, (QStringList{QStringLiteral("play ") + sound, QStringLiteral("play ") + sound}));
        QVERIFY(harness.rules.isEmpty());
    }

    // The suffix check is case-sensitive and limited to a few formats: .aiff, .wav, .oga and .flac
    // play; .WAV and .mp3 do not. The files are never written, so only the stored name counts.
    void editFormPlayFollowsTheStoredSoundsSuffix_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("playable");
        QTest::newRow("AIFF") << QStringLiteral("tone.aiff") << true;
        QTest::newRow("WAV") << QStringLiteral("tone.wav") << true;
        QTest::newRow("desktop sound") << QStringLiteral("bell.oga") << true;
        QTest::newRow("FLAC") << QStringLiteral("tone.flac") << true;
        QTest::newRow("upper case") << QStringLiteral("tone.WAV") << false;
        QTest::newRow("MP3") << QStringLiteral("tone.mp3") << false;
    }

    void editFormPlayFollowsTheStoredSoundsSuffix()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, playable);
        RulesHarness harness;
        const QString sound = harness.home.filePath(fileName);
        harness.useRules({makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QString(),
                                   QStringLiteral("Play Sound"), sound)});
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QCOMPARE(harness.editor()->play->isEnabled(), playable);
            // Play is posted as an event even when the button is disabled, so the playable check
            // must also hold in the Play handler itself and not only in the button state.
            harness.post(WindowId::RuleEditor, EditorControl::Play); // also when disabled
        });
        harness.then([&] { harness.editorClick(harness.editor()->cancel); });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.sounds.calls, playable ? QStringList{QStringLiteral("play ") + sound} : QStringList());
    }

    void chosenWavAndDesktopSoundsPlayAsAnAiffDoes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("format");
        QTest::newRow("WAV") << QStringLiteral("chosen.wav") << int(ToneFormat::Wav);
        QTest::newRow("Ogg Vorbis") << QStringLiteral("chosen.oga") << int(ToneFormat::OggVorbis);
    }

    // A 0.5 s WAV or Ogg Vorbis file (22050 samples) is accepted like an AIFF. The name filter
    // offers six suffixes. The sound plays once on choice and again after saving and reopening,
    // with no messages shown.
    void chosenWavAndDesktopSoundsPlayAsAnAiffDoes()
    {
        QFETCH(QString, fileName);
        QFETCH(int, format);
        RulesHarness harness;
        const QString sound = harness.home.filePath(fileName);
        QVERIFY(writeTone(sound, 22050, ToneFormat(format))); // 0.5 s
        harness.useRules({makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QString(),
                                   QStringLiteral("Play Sound"), QStringLiteral("no sound yet"))});
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QVERIFY(!harness.editor()->play->isEnabled());
            harness.chooser.queueChoice(sound);
            harness.editorClick(harness.editor()->optionsBrowse);
        });
        harness.then([&] {
            QCOMPARE(harness.chooser.lastNameFilters,
                     QStringList{QStringLiteral("Audio Files (*.aiff *.aif *.wav *.flac *.ogg *.oga)")});
            QVERIFY(harness.editor()->play->isEnabled());
            harness.editorClick(harness.editor()->play);
            harness.editorClick(harness.editor()->save);
        });
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QVERIFY(harness.editor()->play->isEnabled()); // stored, it still plays
            harness.editorClick(harness.editor()->play);
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QVERIFY(harness.messages().isEmpty());
        QCOMPARE(harness.sounds.calls, QStringList(2, QStringLiteral("play ") + sound));
        QCOMPARE(harness.rules[0].actionOptions, sound);
    }

    // Rows: which Browse button is used (pattern folder, sound or application), add form or edit
    // form, and which character the chosen path holds.
    void chosenPathsARuleCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<bool>("editForm");
        QTest::addColumn<QString>("breaker");
        QTest::newRow("pattern folder, add form, bar") << QStringLiteral("pattern") << false << QStringLiteral("|");
        QTest::newRow("pattern folder, edit form, line feed")
            << QStringLiteral("pattern") << true << QStringLiteral("\n");
        QTest::newRow("sound, add form, carriage return") << QStringLiteral("sound") << false << QStringLiteral("\r");
        QTest::newRow("sound, edit form, bar") << QStringLiteral("sound") << true << QStringLiteral("|");
        QTest::newRow("application, add form, line feed")
            << QStringLiteral("application") << false << QStringLiteral("\n");
        QTest::newRow("application, edit form, bar") << QStringLiteral("application") << true << QStringLiteral("|");
    }

    /// The field keeps what it held and nothing else changes: a path the rules file cannot
    /// hold would otherwise be stored without the character, naming a file that does not exist.
    void chosenPathsARuleCannotHoldAreRefused()
    {
        // The pattern chooser runs with Log Event as the action, so only the pattern Browse is
        // involved in those rows.
        QFETCH(QString, chooser);
        QFETCH(bool, editForm);
        QFETCH(QString, breaker);
        RulesHarness harness;
        const bool sound = chooser == QLatin1String("sound");
        const QString action = sound                                     ? QStringLiteral("Play Sound")
                               : chooser == QLatin1String("application") ? QStringLiteral("Launch App")
                                                                         : QStringLiteral("Log Event");
        const QString good = harness.home.filePath(QStringLiteral("good.aiff"));
        QVERIFY(writeToneAiff(good, 4410));
        // The refused path exists: Linux file names may hold all three characters.
        QString refused = harness.home.filePath(QStringLiteral("a%1b").arg(breaker));
        if (sound) {
            refused += QStringLiteral(".aiff");
            QVERIFY(writeToneAiff(refused, 4410));
        } else {
            refused += u'/';
            QVERIFY(QDir().mkpath(refused));
        }
        const Rule stored = makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QStringLiteral(".png"),
                                     action, sound ? good : QString());
        harness.useRules({stored});
        const auto browse = [&] {
            return chooser == QLatin1String("pattern") ? harness.editor()->patternBrowse
                                                       : harness.editor()->optionsBrowse;
        };
        if (editForm) {
            harness.then([&] { harness.selectRow(0); });
            harness.then([&] { harness.click(RulesControl::Edit); });
        } else {
            harness.then([&] { harness.click(RulesControl::Add); });
            harness.then([&] { harness.choose(harness.editor()->actions, action); });
            if (sound) { // the add form then has a last sound result to keep
                harness.then([&] {
                    harness.chooser.queueChoice(good);
                    harness.editorClick(browse());
                });
            }
        }
        QStringList before;
        // A snapshot of the pattern text, options text, trigger, Play enabled as "0" or "1", and
        // the add form's chosen sound path; it must be equal before and after the refused choice.
        const auto state = [&] {
            RuleEditorSheet* editor = harness.editor();
            return QStringList{editor->patternField->text(), editor->optionsField->text(),
                               editor->triggers->currentText(), QString::number(editor->play->isEnabled()),
                               harness.soundChoice.chosenSoundPath};
        };
        harness.then([&] {
            before = state();
            harness.chooser.queueChoice(refused);
            harness.editorClick(browse());
        });
        harness.then([&] {
            const QString what =
                breaker == QLatin1String("|") ? QStringLiteral("the character \"|\"") : QStringLiteral("a line break");
            // The dialog names the path through printablePath and says which character was
            // refused, with a Stop icon.
            QCOMPARE(harness.messages(),
                     QStringList{QStringLiteral("Error!:The path \"%1\" cannot be used: a rule cannot hold %2.\n")
                                     .arg(printablePath(refused), what)});
            QCOMPARE(harness.dialogs.shown().back().icon, DialogIcon::Stop);
            QCOMPARE(state(), before);
            harness.editorClick(harness.editor()->play);
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules, RuleList{stored});
        // Play afterwards plays the earlier good sound only in the sound rows, which shows that
        // the refused path did not replace it.
        QCOMPARE(harness.sounds.calls, sound ? QStringList{QStringLiteral("play ") + good} : QStringList());
    }

    // Rows: where the click lands — empty canvas near its right edge, a chip's label, or a chip's
    // left edge at x = 3.
    void aClickAnywhereButACrossTypesAfterTheLastChip_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("empty canvas") << QStringLiteral("canvas");
        QTest::newRow("chip label") << QStringLiteral("label");
        QTest::newRow("chip edge") << QStringLiteral("chip");
    }

    void aClickAnywhereButACrossTypesAfterTheLastChip()
    {
        // The focus is put on the pattern field first, so the click has to move it. Each target
        // must focus the extension entry, and typing "gif," then appends a fifth token after the
        // four defaults.
        QFETCH(QString, target);
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            QVERIFY(QTest::qWaitForWindowActive(harness.editor()));
            harness.editor()->patternField->setFocus();
        });
        harness.then([&] {
            ExtensionTokenField& field = *harness.tokenField();
            QWidget* chip = liveChips(field).first();
            if (target == QLatin1String("canvas")) {
                QWidget* canvas = field.findChild<QWidget*>(QStringLiteral("tokenCanvas"));
                QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 2, 1));
            } else if (target == QLatin1String("label")) {
                QTest::mouseClick(chip->findChild<QLabel*>(), Qt::LeftButton);
            } else {
                QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(3, chip->height() / 2));
            }
            QVERIFY(field.entry()->hasFocus());
            QCOMPARE(QApplication::focusWidget(), field.entry());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("gif,"));
            QCOMPARE(field.tokens(), (QStringList{".mp4", ".zip", ".html", ".png", "gif"}));
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    // Four defaults plus three typed tokens make 7 chips over three rows. The scroll area must
    // have scrolled, and the entry's cursor rectangle, mapped into the viewport, must lie wholly
    // inside it.
    void theTypingPointStaysInViewOnTheThirdRow()
    {
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            QVERIFY(QTest::qWaitForWindowActive(harness.editor()));
            ExtensionTokenField& field = *harness.tokenField();
            QTest::mouseClick(liveChips(field).first()->findChild<QLabel*>(), Qt::LeftButton);
            QTest::keyClicks(field.entry(), QStringLiteral("jpeg,webp,tiff,"));
            QTest::keyClicks(field.entry(), QStringLiteral("so"));
            const QList<QWidget*> chips = liveChips(field);
            QCOMPARE(chips.size(), 7);
            QVERIFY(field.entry()->y() > chips[3]->y()); // rows below the first two
            QVERIFY(chips[3]->y() > chips[0]->y());
            auto* scroll = field.findChild<QScrollArea*>();
            QVERIFY(scroll->verticalScrollBar()->value() > 0);
            const QRect typingPoint = field.entry()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const QRect shown(field.entry()->mapTo(scroll->viewport(), typingPoint.topLeft()), typingPoint.size());
            QVERIFY(scroll->viewport()->rect().contains(shown));
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    // Choosing the volume preset disables the field. The chip's colour must then move more than
    // half-way toward the window colour, and its cross removes nothing (4 tokens stay). Typing a
    // non-volume pattern enables the field again, restores the exact colour, and lets the cross
    // remove ".mp4".
    void aDisabledFieldShowsItsChipsDimmedAndTheirCrossesDoNothing()
    {
        RulesHarness harness;
        harness.useRules({});
        QColor enabledColour;
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            enabledColour = chipColour(*liveChips(*harness.tokenField()).first());
            harness.choose(harness.editor()->presets, QStringLiteral("/media/*"));
        });
        harness.then([&] {
            ExtensionTokenField& field = *harness.tokenField();
            QVERIFY(!field.isEnabled());
            QWidget* chip = liveChips(field).first();
            const QColor window = field.palette().color(QPalette::Window);
            const QColor dimmed = chipColour(*chip);
            QVERIFY2(colourDistance(dimmed, window) < colourDistance(enabledColour, window) / 2,
                     qPrintable(dimmed.name() + u' ' + enabledColour.name()));
            QTest::mouseClick(chip->findChild<QToolButton*>(QStringLiteral("removeToken")), Qt::LeftButton);
            QCOMPARE(field.tokens().size(), 4);
            harness.editor()->patternField->clear();
            QTest::keyClicks(harness.editor()->patternField, QStringLiteral("/tmp/*"));
        });
        harness.then([&] {
            ExtensionTokenField& field = *harness.tokenField();
            QVERIFY(field.isEnabled());
            QWidget* chip = liveChips(field).first();
            QCOMPARE(chipColour(*chip), enabledColour);
            QTest::mouseClick(chip->findChild<QToolButton*>(QStringLiteral("removeToken")), Qt::LeftButton);
        });
        harness.then([&] {
            QCOMPARE(harness.tokenField()->tokens(), (QStringList{".zip", ".html", ".png"}));
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    // WA_UnderMouse is set by hand so that grab paints the hover look without moving the pointer.
    // Both looks need a glyph contrast above 120 on the 0–441 scale.
    void aChipsCrossStaysVisibleUnderThePointer()
    {
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            auto* cross =
                liveChips(*harness.tokenField()).first()->findChild<QToolButton*>(QStringLiteral("removeToken"));
            const double resting = glyphContrast(cross->grab().toImage());
            cross->setAttribute(Qt::WA_UnderMouse, true);
            const double hovered = glyphContrast(cross->grab().toImage());
            cross->setAttribute(Qt::WA_UnderMouse, false);
            QVERIFY2(resting > 120, qPrintable(QString::number(resting)));
            QVERIFY2(hovered > 120, qPrintable(QString::number(hovered)));
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    // Rows: whether to open the edit form, and the expected focus order. The edit form's rule has
    // one extension, so one chip cross, and a sound, so Browse and Play are enabled.
    void tabWalksTheEditorTopToBottomLeftToRight_data()
    {
        QTest::addColumn<bool>("editForm");
        QTest::addColumn<QStringList>("order");
        // Disabled controls are passed over: the add form opens without Browse and Play. The ×
        // of each chip comes right after the entry, so a chip can be removed without a mouse.
        QTest::newRow("add form") << false
                                  << QStringList{"pattern",     "pattern browse", "presets",     "trigger",
                                                 "extensions",  "remove .mp4",    "remove .zip", "remove .html",
                                                 "remove .png", "action",         "options",     "cancel",
                                                 "save"};
        QTest::newRow("edit form of a sound rule")
            << true
            << QStringList{"pattern", "pattern browse", "presets",        "trigger", "extensions", "remove .png",
                           "action",  "options",        "options browse", "play",    "cancel",     "save"};
    }

    // The loop runs order.size() + 1 times, so the last Tab must wrap round to the pattern field.
    // Known widgets are named from the hash, and chip crosses from their accessible name. Anything
    // else is recorded by its class name, or "nothing" without focus, so a wrong stop shows in the
    // compared list.
    void tabWalksTheEditorTopToBottomLeftToRight()
    {
        QFETCH(bool, editForm);
        QFETCH(QStringList, order);
        RulesHarness harness;
        harness.useRules({makeRule(QStringLiteral("/tmp/*"), QStringLiteral("Created"), QStringLiteral(".png"),
                                   QStringLiteral("Play Sound"), QStringLiteral("/tmp/tone.aiff"))});
        if (editForm) {
            harness.then([&] { harness.selectRow(0); });
        }
        harness.then([&] { harness.click(editForm ? RulesControl::Edit : RulesControl::Add); });
        harness.then([&] {
            QVERIFY(QTest::qWaitForWindowActive(harness.editor()));
            harness.editor()->patternField->setFocus();
        });
        harness.then([&] {
            RuleEditorSheet& editor = *harness.editor();
            const QHash<QWidget*, QString> names = {{editor.patternField, "pattern"},
                                                    {editor.patternBrowse, "pattern browse"},
                                                    {editor.presets, "presets"},
                                                    {editor.triggers, "trigger"},
                                                    {harness.tokenField()->entry(), "extensions"},
                                                    {editor.actions, "action"},
                                                    {editor.optionsField, "options"},
                                                    {editor.optionsBrowse, "options browse"},
                                                    {editor.play, "play"},
                                                    {editor.cancel, "cancel"},
                                                    {editor.save, "save"}};
            QStringList walked;
            for (qsizetype i = 0; i <= order.size(); ++i) {
                QWidget* focused = QApplication::focusWidget();
                const QString chip =
                    focused ? focused->accessibleName().replace(u"Remove extension"_s, u"remove"_s) : QString();
                walked << names.value(focused, chip.startsWith(u"remove"_s) ? chip
                                               : focused                    ? focused->metaObject()->className()
                                                                            : "nothing");
                QTest::keyClick(focused, Qt::Key_Tab);
            }
            QCOMPARE(walked, order + QStringList{"pattern"}); // and round again
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    void escapeCancelsWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("pattern field") << QStringLiteral("pattern");
        QTest::newRow("extension entry") << QStringLiteral("extensions");
        QTest::newRow("trigger popup, closed") << QStringLiteral("trigger");
        QTest::newRow("save button") << QStringLiteral("save");
    }

    // Rows: which widget has the focus when Escape is pressed. In every row the changed pattern is
    // dropped, the editor closes, the focus returns to the rule list as after Cancel, and no
    // message is shown.
    void escapeCancelsWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        RulesHarness harness;
        harness.useRules({downloadsRule()});
        harness.then([&] { harness.selectRow(0); });
        harness.then([&] { harness.click(RulesControl::Edit); });
        harness.then([&] {
            QVERIFY(QTest::qWaitForWindowActive(harness.editor()));
            RuleEditorSheet& editor = *harness.editor();
            editor.patternField->setText(QStringLiteral("/tmp/changed/*"));
            const QHash<QString, QWidget*> widgets = {{"pattern", editor.patternField},
                                                      {"extensions", harness.tokenField()->entry()},
                                                      {"trigger", editor.triggers},
                                                      {"save", editor.save}};
            widgets[focus]->setFocus();
            QTest::keyClick(widgets[focus], Qt::Key_Escape);
        });
        harness.then([&] {
            QVERIFY(!harness.editor());
            QCOMPARE(harness.window().focusWidget(), &harness.window().list()); // as after Cancel
            harness.closeWindow();
        });
        QVERIFY(harness.run());
        QCOMPARE(harness.rules, RuleList{downloadsRule()});
        QVERIFY(harness.messages().isEmpty());
    }

    // Escape sent to the popup's view closes only the popup. The QTRY waits allow for the popup
    // showing and hiding after the call returns, and the editor must still be open afterwards.
    void escapeInAnOpenPopupOnlyClosesThePopup()
    {
        RulesHarness harness;
        harness.useRules({});
        harness.then([&] { harness.click(RulesControl::Add); });
        harness.then([&] {
            QVERIFY(QTest::qWaitForWindowActive(harness.editor()));
            QComboBox* triggers = harness.editor()->triggers;
            triggers->setFocus();
            triggers->showPopup();
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClick(triggers->view(), Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        });
        harness.then([&] {
            QVERIFY(harness.editor());
            QVERIFY(harness.editor()->isVisible());
            harness.editorClick(harness.editor()->cancel);
        });
        harness.then([&] { harness.closeWindow(); });
        QVERIFY(harness.run());
    }

    // Deferred deletions are flushed before each count, so widgets scheduled with deleteLater are
    // not counted. Ten add-and-cancel rounds, each adding a token, must leave the widget count as
    // it was and no token field under the window.
    void tenSheetsLeaveNothingBehind()
    {
        RulesHarness harness;
        harness.useDefaultRules();
        qsizetype widgetsBefore = 0;
        harness.then([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            widgetsBefore = QApplication::allWidgets().size();
        });
        for (int i = 0; i < 10; ++i) {
            harness.then([&] { harness.click(RulesControl::Add); });
            harness.then([&] {
                QTest::keyClicks(harness.tokenField()->entry(), QStringLiteral("x,"));
                harness.editorClick(harness.editor()->cancel);
            });
        }
        harness.then([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
            QCOMPARE(harness.window().findChildren<ExtensionTokenField*>().size(), 0);
            harness.closeWindow();
        });
        QVERIFY(harness.run());
    }
};

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(RuleEditorTest)
#include "RuleEditorTest.moc"
