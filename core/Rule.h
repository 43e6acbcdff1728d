#pragma once

#include <QList>
#include <QString>

/// One rule: when an event of kind `trigger` happens to a path matching `filePattern` (and, if
/// `extensions` is not empty, having one of its extensions), perform `action` with
/// `actionOptions`. The fields are in the order of the rules file.
struct Rule {
    QString filePattern{};
    QString trigger{};
    QString extensions{};
    QString reserved1{};
    QString reserved2{};
    QString action{};
    QString actionOptions{};

    friend bool operator==(const Rule&, const Rule&) = default;
};

/// The ordered rules: file order, display order and matching order are one.
using RuleList = QList<Rule>;

/// The most rules the user interface lets the list hold. Reading the file does not cap it.
inline constexpr qsizetype MaxRules = 24;

/// A rule an event matched: the rule as it stood when it matched, and its place in the list,
/// counted from 1 as the rules window shows it.
struct RuleMatch {
    Rule rule;
    int number = 0;
};
