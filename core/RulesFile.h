#pragma once

#include "core/LineReader.h"
#include "core/Rule.h"
#include "platform/Locations.h"

#include <QByteArray>
#include <QString>

/// Normal form of an extension list: each item lower-cased, trimmed, with a leading "."; empty
/// items dropped; joined by ",".
QString normaliseExtensions(QStringView extensions);

/// Reads one rules-file line (not yet trimmed) into a rule; false for a blank line.
bool parseRuleLine(QStringView line, Rule& rule);

/// The rules of a rules file's lines, blank lines skipped.
RuleList rulesFromLines(const QStringList& lines);

/// The line that the rules file holds for `rule`, without its LF.
QString ruleLine(const Rule& rule);

/// The whole rules file for `rules`: one UTF-8 line ending in LF per rule.
QByteArray rulesFileContents(const RuleList& rules);

/// Replaces `rules` with the rules of the file at `path` (a line too long to be a rule skipped),
/// and says how the reading went; `rules` stays untouched when nothing could be read (a pipe
/// there never blocks).
LinesRead readRulesFile(RuleList& rules, const QString& path);

/// `readRulesFile`, true when the file could be read.
bool loadRules(RuleList& rules, const QString& path);

/// Writes `rules` to `path` atomically. False, with the file untouched, when it cannot be written.
bool saveRules(const RuleList& rules, const QString& path);

/// The six default rules of this platform.
RuleList defaultRules(const Locations& locations);

