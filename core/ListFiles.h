#pragma once

#include "core/LineReader.h"
#include "core/Rule.h"
#include "core/WatchPaths.h"
#include "platform/Locations.h"

#include <QString>
#include <QStringList>

/// The rules file and the watch paths file of this run, and whether the run may write them. A
/// file that is there but could not be read whole (no permission, a line too long to be kept) is
/// the user's data: the run goes on with what could be read, or with the defaults, in memory,
/// never writes that file, and says so once.
class ListFiles {
public:
    /// Whether this program may write the files: the service only reads them, so that a restart
    /// after a deployment never writes old rules back.
    enum class Writes { Allowed, Never };

    explicit ListFiles(const Locations& locations, Writes writes = Writes::Allowed);

    /// Reads the rules; the defaults when none could be read, saved unless the file is kept.
    void loadRules(RuleList& rules);
    /// Reads the watch paths; the defaults when none could be read, saved unless the file is kept.
    void loadWatchPaths(WatchPathList& paths);

    /// Writes the rules file; false, writing nothing, when it fails, the file is kept or writes
    /// are not allowed.
    bool saveRules(const RuleList& rules) const;
    /// Writes the watch paths file; false, writing nothing, when it fails, the file is kept or
    /// writes are not allowed.
    bool saveWatchPaths(const WatchPathList& paths) const;
    /// Appends the default rules to `rules` (an empty list) and saves them.
    void installDefaultRules(RuleList& rules) const;
    /// Appends the default watch paths to `paths` (an empty list) and saves them.
    void installDefaultWatchPaths(WatchPathList& paths) const;

    bool keepsRulesFile() const { return !m_rulesNotice.isEmpty(); }
    bool keepsWatchPathsFile() const { return !m_watchPathsNotice.isEmpty(); }
    /// What to say of the rules file, when this run keeps it as it is; empty otherwise.
    const QString& rulesNotice() const { return m_rulesNotice; }
    /// What to say of the watch paths file, when this run keeps it as it is; empty otherwise.
    const QString& watchPathsNotice() const { return m_watchPathsNotice; }

private:
    /// What to say of the file of `list` at `path`, read as `read`, when it is kept; empty when
    /// it is not.
    static QString keepNotice(LinesRead read, const QString& list, const QString& path);

    const Locations& m_locations;
    const Writes m_writes;
    QString m_rulesNotice;
    QString m_watchPathsNotice;
};
