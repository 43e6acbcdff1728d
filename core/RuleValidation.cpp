/*
 * Checks and shapes the text that rule editing puts into rules. It strips or refuses the
 * characters that the rules file cannot store, turns an extension token list into stored
 * comma-joined text and back, and finds duplicate rules. Each function stands alone and keeps no
 * state.
 */
#include "core/RuleValidation.h"

#include "core/EventLine.h"
#include "core/TextRules.h"

#include <algorithm>

bool isFieldBreaker(QChar character)
{
    return character == u'|' || character == u'\r' || character == u'\n';
}

QString withoutFieldBreakers(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        if (!isFieldBreaker(character)) {
            kept.append(character);
        }
    }
    return kept;
}

QString unusableChosenPathMessage(QStringView path)
{
    // The first breaker found sets the wording, so "a|b\nc" is named as holding "|".
    const auto breaker = std::find_if(path.begin(), path.end(), isFieldBreaker);
    if (breaker == path.end()) {
        return {};
    }
    const QString what = *breaker == u'|' ? QStringLiteral("the character \"|\"") : QStringLiteral("a line break");
    return QStringLiteral("The path \"%1\" cannot be used: a rule cannot hold %2.\n").arg(printablePath(path), what);
}

QString joinExtensionTokens(const QStringList& tokens)
{
    QStringList items;
    items.reserve(tokens.size());
    for (const QString& token : tokens) {
        // A blank token still gets its dot, because trimming leaves it empty before the prepend:
        // {" TXT", ""} gives ".txt,.".
        QString item = lowerCase(trimSpaces(token));
        if (!item.startsWith(u'.')) {
            item.prepend(u'.');
        }
        items.append(item);
    }
    return items.join(u',');
}

QStringList splitExtensionTokens(QStringView extensions)
{
    QStringList tokens;
    // Splitting an empty view would yield one empty piece, and the form would show one blank token
    // instead of none.
    if (extensions.isEmpty()) {
        return tokens;
    }
    for (const QStringView piece : extensions.split(u',')) {
        tokens.append(trimSpaces(piece));
    }
    return tokens;
}

bool isDuplicateRule(const RuleList& rules, QStringView pattern, QStringView trigger, QStringView extensions,
                     QStringView reserved1)
{
    // Fields are compared exactly and with case, so "*.TXT" and "*.txt" are different rules;
    // reserved2, the action and its options are not compared.
    return std::any_of(rules.begin(), rules.end(), [&](const Rule& rule) {
        return rule.filePattern == pattern && rule.trigger == trigger && rule.extensions == extensions &&
               rule.reserved1 == reserved1;
    });
}

QString remainingRulesText(qsizetype ruleCount)
{
    // N is MaxRules less the rules already in the list.
    return QStringLiteral("You can add up to %1 more Rules").arg(MaxRules - ruleCount);
}
