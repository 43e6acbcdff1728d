/*
 * Checks a rules file without acting on it, and reports in words what is wrong with each rule.
 * runRulesCheck creates the application object, which the default rules path needs, and prints the
 * report of checkRulesFile. checkRulesFile reads the file under a size cap and splits it into
 * lines. For each line that parseRuleLine takes as a rule, it collects every problem from
 * ruleProblems, then ends the report with a summary line. The file counts as usable only when it
 * has at least one rule and no rule has a problem.
 */
#include "service/RulesCheck.h"

#include "actions/SoundFile.h"
#include "core/Action.h"
#include "core/EventKind.h"
#include "core/EventLine.h"
#include "core/LineReader.h"
#include "core/RuleMatcher.h"
#include "core/RuleValidation.h"
#include "core/RulesFile.h"
#include "core/SafeFile.h"
#include "platform/LaunchTarget.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

/// A rules file larger than this is no rules file: it is not read into memory to be checked.
constexpr qint64 MaxCheckedFileBytes = 64 * 1024 * 1024;

// The printable form of the text, in double quotes.
QString quoted(const QString& text)
{
    return u'"' + printablePath(text) + u'"';
}

QString joinedNames(QStringList names)
{
    return names.join(QStringLiteral(", "));
}

// Names in the order of AllEventKinds, for the messages.
QStringList eventKindNames()
{
    QStringList names;
    for (const EventKind kind : AllEventKinds) {
        names.append(eventKindName(kind));
    }
    return names;
}

QStringList actionNames()
{
    QStringList names;
    for (const Action action : AllActions) {
        names.append(actionName(action));
    }
    return names;
}

// The trigger is accepted when triggerMatches holds for at least one event kind. Only otherwise
// does emptiness pick the message.
std::optional<QString> triggerProblem(const QString& trigger)
{
    for (const EventKind kind : AllEventKinds) {
        if (triggerMatches(trigger, kind)) {
            return std::nullopt;
        }
    }
    if (trigger.isEmpty()) {
        return QStringLiteral("it has no trigger, so it never matches; name one of: %1")
            .arg(joinedNames(eventKindNames()));
    }
    return QStringLiteral("the trigger %1 is no event kind, so the rule never matches; use one of: %2")
        .arg(quoted(trigger), joinedNames(eventKindNames()));
}

std::optional<QString> soundProblem(const QString& soundFile)
{
    if (soundFile.isEmpty()) {
        return QStringLiteral("Play Sound names no sound file");
    }
    // Existence is tested first, so that a missing file is reported as missing rather than as
    // unplayable.
    const QFileInfo item(soundFile);
    if (!item.exists()) {
        return QStringLiteral("the sound file %1 does not exist").arg(quoted(soundFile));
    }
    if (!SoundFile::open(soundFile)) {
        return QStringLiteral("the sound file %1 cannot be played: it is no readable AIFF, WAV, FLAC or Ogg sound")
            .arg(quoted(soundFile));
    }
    return std::nullopt;
}

std::optional<QString> applicationProblem(const QString& application)
{
    if (application.isEmpty()) {
        return QStringLiteral("Launch App names no application");
    }
    // launchTargetOf decides the kind of target. None covers both a missing path and a path of no
    // launchable kind.
    if (launchTargetOf(QFileInfo(application)) == LaunchTarget::None) {
        return QStringLiteral("the application %1 does not exist, or is no folder, desktop entry or executable program")
            .arg(quoted(application));
    }
    return std::nullopt;
}

// Only Play Sound and Launch App have their options checked; the other actions pass here once
// their name parses.
std::optional<QString> actionProblem(const Rule& rule)
{
    const std::optional<Action> action = parseAction(rule.action);
    if (!action) {
        return QStringLiteral("the action %1 is none of %2 (spelled exactly so), so the rule does nothing")
            .arg(quoted(rule.action), joinedNames(actionNames()));
    }
    if (*action == Action::PlaySound) {
        return soundProblem(rule.actionOptions);
    }
    if (*action == Action::LaunchApp) {
        return applicationProblem(rule.actionOptions);
    }
    return std::nullopt;
}

} // namespace

// Every problem is collected, not only the first; an empty list means the rule is usable.
QStringList ruleProblems(const Rule& rule)
{
    QStringList problems;
    if (rule.filePattern.isEmpty()) {
        problems.append(QStringLiteral("it has no pattern, so it never matches"));
    } else if (const QString error = patternCompileError(rule.filePattern); !error.isEmpty()) {
        problems.append(QStringLiteral("the pattern %1 cannot be used (%2), so the rule never matches")
                            .arg(quoted(rule.filePattern), error));
    }
    if (const std::optional<QString> problem = triggerProblem(rule.trigger)) {
        problems.append(*problem);
    }
    // Counted as splitExtensionTokens splits them; exactly MaxExtensions is still allowed.
    if (const qsizetype count = splitExtensionTokens(rule.extensions).size(); count > MaxExtensions) {
        problems.append(
            QStringLiteral("it lists %1 extensions; a rule may have at most %2").arg(count).arg(MaxExtensions));
    }
    if (const std::optional<QString> problem = actionProblem(rule)) {
        problems.append(*problem);
    }
    return problems;
}

RulesCheck checkRulesFile(const QString& path)
{
    const QString shownPath = printablePath(path);
    RulesCheck check;
    // Empty for any failure, whatever its cause. The cause is then worked out again from the
    // file's metadata, tested in order: missing, not a regular file, too large, otherwise
    // unreadable.
    const std::optional<QByteArray> contents = readRegularFile(path, MaxCheckedFileBytes);
    if (!contents) {
        const QFileInfo item(path);
        check.report.append(QStringLiteral("%1: %2").arg(
            shownPath, !item.exists()   ? QStringLiteral("there is no such file")
                       : !item.isFile() ? QStringLiteral("this is no regular file")
                       : item.size() > MaxCheckedFileBytes
                           ? QStringLiteral("the file is larger than 64 MiB: no rules file")
                           : QStringLiteral("the file cannot be read")));
        return check;
    }
    const QStringList lines = readLines(*contents);
    qsizetype rules = 0;
    qsizetype unusable = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Counted from 1, so the third line gives "FILE:3: ".
        const QString where = QStringLiteral("%1:%2: ").arg(shownPath).arg(i + 1);
        // The program skips such a line whole, as if it were not there.
        if (lines[i].toUtf8().size() > MaxListLineBytes) {
            check.report.append(where + QStringLiteral("the line is longer than 64 KiB; the program skips it"));
            ++rules;
            ++unusable;
            continue;
        }
        Rule rule;
        // A line that parseRuleLine does not take as a rule is neither counted nor reported.
        if (!parseRuleLine(lines[i], rule)) {
            continue;
        }
        ++rules;
        const QStringList problems = ruleProblems(rule);
        for (const QString& problem : problems) {
            check.report.append(where + problem);
        }
        // A rule counts once however many problems it has: one rule with three problems adds 1.
        unusable += problems.isEmpty() ? 0 : 1;
    }
    const auto counted = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 rule") : QStringLiteral("%1 rules").arg(n);
    };
    // No rules at all is no rules file to deploy: the program would put the defaults in its place.
    check.usable = rules > 0 && unusable == 0;
    if (rules == 0) {
        check.report.append(
            QStringLiteral("%1: no rules; the program would use its default rules instead").arg(shownPath));
    } else if (check.usable) {
        check.report.append(QStringLiteral("%1: %2, every one usable").arg(shownPath, counted(rules)));
    } else {
        // For example, "FILE: 2 of 5 rules cannot be used as written".
        check.report.append(
            QStringLiteral("%1: %2 of %3 cannot be used as written").arg(shownPath).arg(unusable).arg(counted(rules)));
    }
    return check;
}

// argc is taken by reference, as QCoreApplication requires. The application object lives until the
// function returns.
int runRulesCheck(const QString& rulesFile, int& argc, char** argv)
{
    // Where the user's files are, and so the default rules file, is known once an application
    // object exists.
    const QCoreApplication application(argc, argv);
    // An empty name means the user's own rules file.
    const RulesCheck check = checkRulesFile(rulesFile.isEmpty() ? Locations::linux().rulesFile() : rulesFile);
    QTextStream out(stdout);
    for (const QString& line : check.report) {
        out << line << '\n';
    }
    // 0 when the file is usable, 1 otherwise.
    return check.usable ? 0 : 1;
}
