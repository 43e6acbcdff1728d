/*
 * Loads the rules and watch-path lists from their files, falling back to defaults when none were
 * read, and decides whether each file may be written. Each load sets a notice for its list. A
 * non-empty notice marks the file as kept, which blocks every later save of it. A save that runs
 * before the matching load is not blocked this way. Saving also requires writes to be allowed.
 */
#include "core/ListFiles.h"

#include "core/EventLine.h"
#include "core/RulesFile.h"

ListFiles::ListFiles(const Locations& locations, Writes writes)
    : m_locations(locations)
    , m_writes(writes)
{
}

void ListFiles::loadRules(RuleList& rules)
{
    const QString path = m_locations.rulesFile();
    const LinesRead read = readRulesFile(rules, path);
    // Set before the defaults are installed, so installDefaultRules below sees a kept file and
    // does not overwrite it.
    m_rulesNotice = keepNotice(read, QStringLiteral("rules"), path);
    if (rules.isEmpty()) {
        installDefaultRules(rules);
    }
}

void ListFiles::loadWatchPaths(WatchPathList& paths)
{
    const QString path = m_locations.watchPathsFile();
    const LinesRead read = readWatchPathsFile(paths, path);
    m_watchPathsNotice = keepNotice(read, QStringLiteral("watch paths"), path);
    if (paths.isEmpty()) {
        installDefaultWatchPaths(paths);
    }
}

bool ListFiles::saveRules(const RuleList& rules) const
{
    return m_writes == Writes::Allowed && !keepsRulesFile() && ::saveRules(rules, m_locations.rulesFile());
}

bool ListFiles::saveWatchPaths(const WatchPathList& paths) const
{
    return m_writes == Writes::Allowed && !keepsWatchPathsFile() &&
           ::saveWatchPaths(paths, m_locations.watchPathsFile());
}

void ListFiles::installDefaultRules(RuleList& rules) const
{
    rules.append(defaultRules(m_locations));
    // Result ignored: a failed or refused save leaves the defaults in memory only.
    saveRules(rules);
}

void ListFiles::installDefaultWatchPaths(WatchPathList& paths) const
{
    paths.append(defaultWatchPaths(m_locations));
    saveWatchPaths(paths);
}

QString ListFiles::keepNotice(LinesRead read, const QString& list, const QString& path)
{
    // A missing file gets the defaults, and so does a pipe or a folder in its place (the writer
    // refuses a folder); only a regular file that could not be read whole is the user's data.
    const QString file = QStringLiteral("The %1 file %2").arg(list, printablePath(path));
    const QString notSaved = QStringLiteral("changes to the %1 are not saved during this run.").arg(list);
    // Missing and NotAFile give an empty notice, so those files may be overwritten with defaults.
    if (read == LinesRead::Unreadable) {
        return QStringLiteral("%1 cannot be read: the default %2 are used, and %3").arg(file, list, notSaved);
    }
    if (read == LinesRead::SkippedLongLines) {
        return QStringLiteral("%1 holds a line longer than 64 KiB, which was skipped: %2").arg(file, notSaved);
    }
    return {};
}
