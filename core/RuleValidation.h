#pragma once

#include "core/Rule.h"

#include <QString>
#include <QStringList>

/// The most extensions a rule may have.
inline constexpr qsizetype MaxExtensions = 8;

/// The rules file has no escape for these; they never reach a stored field.
bool isFieldBreaker(QChar character);

/// `text` without "|", CR and LF.
QString withoutFieldBreakers(QStringView text);

/// The message that refuses a chosen file or folder whose path holds "|", CR or LF, naming the
/// path as it may be shown; empty when the path may go into a rule.
QString unusableChosenPathMessage(QStringView path);

/// The editor's extension text for a token list: each token trimmed, lower-cased and given a
/// leading "."; joined by ",". Empty tokens become "."; no tokens give the empty text.
QString joinExtensionTokens(const QStringList& tokens);

/// The tokens the edit form shows for a stored extension list: split at "," with empty pieces
/// kept, each trimmed; none for an empty list.
QStringList splitExtensionTokens(QStringView extensions);

/// True when one of `rules` has exactly this pattern, trigger, extensions and `reserved1`.
bool isDuplicateRule(const RuleList& rules, QStringView pattern, QStringView trigger, QStringView extensions,
                     QStringView reserved1);

/// "You can add up to N more Rules" for a list of `ruleCount` rules.
QString remainingRulesText(qsizetype ruleCount);
