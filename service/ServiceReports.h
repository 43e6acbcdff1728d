#pragma once

#include "actions/ActionNotices.h"
#include "platform/Journal.h"
#include "watch/WatchStatusView.h"

#include <QString>

/// What the service says beside its match entries: its start, reloads and stop, and the warnings
/// of the actions and of watching. All of it goes to the journal (the engine's own warnings go
/// there from the engine) and to standard error, unless standard error is the journal already.
class ServiceReports final : public ActionNotices, public WatchStatusView {
public:
    explicit ServiceReports(Journal& journal);

    /// Says `text` at `priority`.
    void say(JournalPriority priority, const QString& text);
    /// Says a warning, with its journal keyword.
    void warn(const char* keyword, const QString& text);
    /// Says `text` on standard error only (what the journal already has), unless standard error
    /// is the journal.
    void print(const QString& text) const;

    void logFileUnwritable(const QString& logFile) override;
    void logFileWritable() override;
    void alertsSkipped(int) override {}

    void showWatchState(WatchState) override {}
    void showWarning(const WatchWarning& warning) override;
    void clearWarning() override {}
    void showOriginState(const OriginState& state) override;

private:
    Journal& m_journal;
    const bool m_printOnStandardError;
};
