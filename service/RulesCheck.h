#pragma once

#include "core/Rule.h"

#include <QString>
#include <QStringList>

/// What is wrong with one rule as the program would read and run it, in words a person
/// understands; empty when the rule is usable. Files the rule names (its sound, its application)
/// are looked at as the running program would look at them.
QStringList ruleProblems(const Rule& rule);

/// What checking a rules file found.
struct RulesCheck {
    /// One line per problem ("FILE:LINE: what is wrong"), then a summary line.
    QStringList report;
    /// Whether every rule is usable (and the file could be read).
    bool usable = false;
};

/// Checks the rules file at `path` line by line, reading it as the program does; writes nothing.
RulesCheck checkRulesFile(const QString& path);

/// `--check-rules`: checks the named rules file, or the user's own, prints the report on
/// standard output and gives the exit status (0 when every rule is usable). Takes no lock and
/// writes nothing.
int runRulesCheck(const QString& rulesFile, int& argc, char** argv);
