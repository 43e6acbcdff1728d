/*
 * Converts between rules and the rules file's lines of seven "|"-separated fields, reads and
 * writes that file, and builds the default rules. fieldAt ties each field position to one Rule
 * member, so parsing and writing use a single order. Both directions pass extensions through
 * normaliseExtensions, so a written rule read back has the same extension text. Saving goes
 * through writeFileAtomically, and reading hands each line to parseRuleLine.
 */
#include "core/RulesFile.h"

#include "core/Action.h"
#include "core/EventKind.h"
#include "core/LineReader.h"
#include "core/SafeFile.h"
#include "core/TextRules.h"

#include <QStringList>

namespace {

// A line with fewer fields leaves the rest empty, and fields past the seventh are dropped.
constexpr qsizetype FieldCount = 7;

// index must lie in 0..FieldCount-1; the table is rebuilt on each call and points into the given
// rule.
QString* fieldAt(Rule& rule, qsizetype index)
{
    QString* const fields[FieldCount] = {&rule.filePattern, &rule.trigger, &rule.extensions,   &rule.reserved1,
                                         &rule.reserved2,   &rule.action,  &rule.actionOptions};
    return fields[index];
}

} // namespace

QString normaliseExtensions(QStringView extensions)
{
    // Lower-casing maps unit by unit and leaves "," and " " alone, so the whole list is lowered
    // once and its items are cut from it without a copy each: a corrupt file's list of millions
    // of items loads in a moment.
    const QString lowered = lowerCase(extensions);
    QString normal;
    normal.reserve(lowered.size());
    for (QStringView item : QStringView(lowered).tokenize(u',')) {
        // Only spaces are trimmed, and empty items are skipped below. For example, " TXT, ,jpg"
        // lowers to " txt, ,jpg", and its items give ".txt", nothing, and ".jpg", so the result is
        // ".txt,.jpg".
        while (!item.isEmpty() && item.front() == u' ') {
            item = item.sliced(1);
        }
        while (!item.isEmpty() && item.back() == u' ') {
            item.chop(1);
        }
        if (item.isEmpty()) {
            continue;
        }
        // A comma goes only between kept items, so the text never starts or ends with one.
        if (!normal.isEmpty()) {
            normal += u',';
        }
        if (!item.startsWith(u'.')) {
            normal += u'.';
        }
        normal += item;
    }
    return normal;
}

bool parseRuleLine(QStringView line, Rule& rule)
{
    const QString trimmed = trimSpaces(line);
    if (trimmed.isEmpty()) {
        return false;
    }
    // Reset first, so the fields that a short line lacks are empty rather than left over from the
    // caller's rule.
    rule = Rule{};
    // "|" has no escape, so no field can hold one: "*.txt|Created" fills the pattern and trigger
    // and leaves five fields empty.
    const QList<QStringView> pieces = QStringView(trimmed).split(u'|');
    for (qsizetype i = 0; i < pieces.size() && i < FieldCount; ++i) {
        *fieldAt(rule, i) = trimSpaces(pieces[i]);
    }
    // A hand-edited list such as "TXT, jpg" is read as ".txt,.jpg", the same text that a saved
    // rule carries.
    rule.extensions = normaliseExtensions(rule.extensions);
    return true;
}

QString ruleLine(const Rule& rule)
{
    Rule written = rule;
    for (qsizetype i = 0; i < FieldCount; ++i) {
        *fieldAt(written, i) = trimSpaces(*fieldAt(written, i));
    }
    written.extensions = normaliseExtensions(written.extensions);
    // An empty trigger is written as the Created kind's name, so no stored line has an empty
    // trigger field.
    if (written.trigger.isEmpty()) {
        written.trigger = eventKindName(EventKind::Created);
    }
    // A pattern for a folder's contents is always stored with its wildcard.
    if (written.filePattern.endsWith(u'/')) {
        written.filePattern += u'*';
    }
    // Joining always writes all seven fields with six separators, even when the trailing ones are
    // empty.
    return QStringList{written.filePattern, written.trigger, written.extensions,   written.reserved1,
                       written.reserved2,   written.action,  written.actionOptions}
        .join(u'|');
}

QByteArray rulesFileContents(const RuleList& rules)
{
    QByteArray contents;
    for (const Rule& rule : rules) {
        // Each rule becomes one UTF-8 line ending in a bare LF, with no CR.
        contents += ruleLine(rule).toUtf8();
        contents += '\n';
    }
    return contents;
}

RuleList rulesFromLines(const QStringList& lines)
{
    RuleList rules;
    for (const QString& line : lines) {
        Rule rule;
        if (parseRuleLine(line, rule)) {
            rules.append(rule);
        }
    }
    return rules;
}

LinesRead readRulesFile(RuleList& rules, const QString& path)
{
    return replaceWithLinesOfFile(rules, path, [](RuleList& read, const QString& line) {
        Rule rule;
        // Blank lines drop out here, because parseRuleLine returns false for them.
        if (parseRuleLine(line, rule)) {
            read.append(rule);
        }
    });
}

bool loadRules(RuleList& rules, const QString& path)
{
    // foundLines decides, from how the reading went, whether it counts as a successful load.
    return foundLines(readRulesFile(rules, path));
}

bool saveRules(const RuleList& rules, const QString& path)
{
    return writeFileAtomically(path, rulesFileContents(rules));
}

RuleList defaultRules(const Locations& locations)
{
    const DefaultRuleTexts& texts = locations.defaultRules;
    const QString alert = actionName(Action::DisplayAlert);
    const QString created = eventKindName(EventKind::Created);
    // Six rules: three come from the platform's texts, a Documents rule alerts on a move to the
    // Trash, a Downloads rule logs creations, and a volumes rule flashes the screen on a mount,
    // with no extension list, so any extension matches.
    return {
        {texts.autostartPattern, created, texts.autostartExtensions, {}, {}, alert, texts.autostartMessage},
        {texts.systemServicePattern, created, texts.systemServiceExtensions, {}, {}, alert, texts.systemServiceMessage},
        {texts.userDataPattern,
         created,
         texts.userDataExtensions,
         {},
         {},
         actionName(Action::PlaySound),
         texts.userDataSound},
        {locations.usersRoot + QStringLiteral("*/Documents/*"),
         eventKindName(EventKind::MovedToTrash),
         texts.documentExtensions,
         {},
         {},
         alert,
         QStringLiteral("File moved to the Trash!")},
        {locations.usersRoot + QStringLiteral("*/Downloads/*"),
         created,
         texts.downloadExtensions,
         {},
         {},
         actionName(Action::LogEvent),
         {}},
        {locations.volumesRoot + u'*',
         eventKindName(EventKind::VolumeMounted),
         {},
         {},
         {},
         actionName(Action::FlashScreen),
         {}},
    };
}
