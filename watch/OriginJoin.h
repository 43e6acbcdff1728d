#pragma once

#include "core/EventOrigin.h"
#include "origin/Protocol.h"
#include "watch/RecordBatcher.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <deque>
#include <vector>

/// Joins pathwarden-origin's reports to the records being gathered: a report joins the record of
/// its path whose kind it can explain (a report of writing, a record of modification or creation)
/// and that was seen within a few seconds of it. The helper and inotify each read their own queue,
/// so a report may come before its record or after it: one that finds no record is kept a few
/// seconds for a record still to come, then dropped.
class OriginJoin {
public:
    explicit OriginJoin(RecordBatcher& batch);

    /// Joins `report` to its record, or keeps it for one still to come.
    void reportReceived(const origin::ChangeReport& report);
    /// A record of `path` with `flags` was gathered: the kept reports it explains join it.
    void recordGathered(const QByteArray& path, quint32 flags);
    /// The gathered batch was handed over; what is kept stays for the next one.
    void batchHandedOver() { m_seen.clear(); }
    /// Forgets everything: the helper went away.
    void clear();

    /// When the last report arrived.
    std::chrono::steady_clock::time_point lastReportAt() const { return m_lastReportAt; }

    /// How far apart a report and its record may be seen.
    static constexpr std::int64_t JoinWindowNs = 2'000'000'000;
    /// The most reports, and bytes of programs and command lines, kept for records still to come.
    static constexpr std::size_t MaxKeptReports = 65536;
    static constexpr qsizetype MaxKeptBytes = 16 * 1024 * 1024;

private:
    struct KeptReport {
        quint32 explainedFlags;
        std::int64_t timeNs;
        EventOrigin origin;
    };

    EventOrigin originOf(const origin::ChangeReport& report);
    EventOrigin sharedWithEarlier(EventOrigin origin);
    QString userNameOf(quint32 uid);
    void keep(const QByteArray& path, KeptReport report);
    void dropOldest();

    RecordBatcher& m_batch;
    /// When each path of the gathered batch was first seen (CLOCK_REALTIME, as the helper's times).
    QHash<QByteArray, std::int64_t> m_seen;
    QHash<QByteArray, std::vector<KeptReport>> m_kept;
    /// The kept reports' paths and times, oldest first.
    std::deque<std::pair<std::int64_t, QByteArray>> m_keptOrder;
    qsizetype m_keptBytes = 0;
    QHash<quint32, QString> m_userNames;
    /// The last origin told of each recent pid: the same origin of another report shares its
    /// bytes, so a hundred thousand files written by one process with a long command line hold
    /// that command line once.
    QHash<qint64, EventOrigin> m_recentOrigins;
    std::chrono::steady_clock::time_point m_lastReportAt;
};
