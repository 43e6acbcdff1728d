#pragma once

#include "actions/ActionNotices.h"

#include <QObject>
#include <QString>

#include <vector>

class Journal;

/// The warnings that stand for the status label's tool tip: each is said once on standard error
/// ("Pathwarden: ...") when raised, unless standard error is the journal, and the tool tip shows
/// the latest one still standing. The actions' warnings also go to the journal (the engine's
/// own go there from the engine).
class StatusWarnings final : public QObject, public ActionNotices {
    Q_OBJECT
public:
    /// Where a warning comes from; a source has at most one standing warning.
    enum class Source { Watching, RulesFile, WatchPathsFile, LogFile, SkippedAlerts };

    explicit StatusWarnings(Journal& journal, QObject* parent = nullptr);

    /// Says `text` and lets it stand, in place of what `source` said before.
    void raise(Source source, const QString& text);
    /// What `source` said no longer stands.
    void clear(Source source);
    /// The latest warning still standing; empty when none does.
    QString latest() const;

    void logFileUnwritable(const QString& logFile) override;
    void logFileWritable() override;
    void alertsSkipped(int count) override;

signals:
    /// `latest` may have changed.
    void changed();

private:
    struct Standing {
        Source source;
        QString text;
    };
    Journal& m_journal;
    const bool m_sayOnStandardError;
    std::vector<Standing> m_standing;
};
