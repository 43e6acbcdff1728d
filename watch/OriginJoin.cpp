/*
 * Joins reports of which process changed a path with the records the batcher gathers for that
 * path. A report attaches at once when a record for its path was seen within the join window.
 * Otherwise it is kept, and a later recordGathered attaches it if its flags overlap the record's
 * flags. Kept reports are bounded by age, count and bytes and are dropped oldest first through
 * m_keptOrder. User names and recent origins by pid are cached, and each cache is cleared whole
 * when full.
 */
#include "watch/OriginJoin.h"

#include <algorithm>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace {

std::int64_t realtimeNowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds since the epoch, compared with report times by isNear.
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// The record flags a report of `kind` can explain. A record merges what happened to its path
/// within a batch, and an entry found by a scan of a new folder is a creation whatever made it.
quint32 flagsExplainedBy(origin::ChangeKind kind)
{
    switch (kind) {
    case origin::ChangeKind::Created:
        return RecordFlag::Created;
    case origin::ChangeKind::Deleted:
        return RecordFlag::Deleted;
    case origin::ChangeKind::MovedFrom:
        return RecordFlag::Renamed | RecordFlag::Deleted;
    case origin::ChangeKind::MovedTo:
        return RecordFlag::Renamed | RecordFlag::Created;
    case origin::ChangeKind::Written:
        return RecordFlag::ContentModified | RecordFlag::Created;
    case origin::ChangeKind::AttributesChanged:
        return RecordFlag::AttributesChanged | RecordFlag::OwnerChanged | RecordFlag::Created;
    }
    return 0;
}

EventOrigin::Gap gapOf(origin::Reason reason)
{
    switch (reason) {
    case origin::Reason::None:
        return EventOrigin::Gap::None;
    case origin::Reason::Exited:
    case origin::Reason::NoPidfd:
        return EventOrigin::Gap::Ended;
    case origin::Reason::OtherUser:
        return EventOrigin::Gap::OtherUser;
    case origin::Reason::HidePid:
        return EventOrigin::Gap::Hidden;
    case origin::Reason::ProgramChanged:
        return EventOrigin::Gap::ProgramChanged;
    }
    // Reached only for a value outside the listed reasons.
    return EventOrigin::Gap::None;
}

QByteArray bytesOf(const std::optional<std::string>& text)
{
    return text ? QByteArray(text->data(), qsizetype(text->size())) : QByteArray();
}

qsizetype bytesHeldBy(const EventOrigin& origin)
{
    return origin.executable.size() + origin.commandLine.size();
}

bool isNear(std::int64_t a, std::int64_t b)
{
    // Absolute difference, so argument order does not matter; a gap of exactly JoinWindowNs still
    // counts as near.
    return (a > b ? a - b : b - a) <= OriginJoin::JoinWindowNs;
}

} // namespace

OriginJoin::OriginJoin(RecordBatcher& batch)
    : m_batch(batch)
{
}

void OriginJoin::reportReceived(const origin::ChangeReport& report)
{
    m_lastReportAt = std::chrono::steady_clock::now();
    const QByteArray path(report.path.data(), qsizetype(report.path.size()));
    const quint32 explained = flagsExplainedBy(report.kind);
    const EventOrigin origin = originOf(report);
    const auto seen = m_seen.constFind(path);
    // Attaches at once only when a record for the path was seen near the report's time and the
    // batcher accepts the origin; otherwise the report waits.
    if (seen != m_seen.constEnd() && isNear(*seen, report.timeNs) && m_batch.attachOrigin(path, explained, origin)) {
        return;
    }
    keep(path, KeptReport{explained, report.timeNs, origin});
}

void OriginJoin::recordGathered(const QByteArray& path, quint32 flags)
{
    const std::int64_t nowNs = realtimeNowNs();
    // The first time a path was gathered stays; a later record does not move it until clear.
    if (!m_seen.contains(path)) {
        m_seen.insert(path, nowNs);
    }
    const auto kept = m_kept.find(path);
    if (kept == m_kept.end()) {
        return;
    }
    std::vector<KeptReport>& reports = *kept;
    // A kept report joins when it explains at least one of the record's flags, lies within the
    // window around now, and the batcher takes it; joined reports give back their bytes.
    std::erase_if(reports, [&](const KeptReport& report) {
        const bool joined = (report.explainedFlags & flags) != 0 && isNear(report.timeNs, nowNs) &&
                            m_batch.attachOrigin(path, report.explainedFlags, report.origin);
        if (joined) {
            m_keptBytes -= bytesHeldBy(report.origin);
        }
        return joined;
    });
    if (reports.empty()) {
        m_kept.erase(kept);
    }
}

void OriginJoin::clear()
{
    m_seen.clear();
    m_kept.clear();
    m_keptOrder.clear();
    m_keptBytes = 0;
    m_recentOrigins.clear();
}

EventOrigin OriginJoin::originOf(const origin::ChangeReport& report)
{
    EventOrigin origin;
    if (report.pid) {
        origin.pid = *report.pid;
    }
    origin.uid = report.uid;
    if (report.uid) {
        origin.userName = userNameOf(*report.uid);
    }
    origin.executable = bytesOf(report.executable);
    origin.commandLine = bytesOf(report.commandLine);
    origin.gap = gapOf(report.reason);
    return sharedWithEarlier(std::move(origin));
}

EventOrigin OriginJoin::sharedWithEarlier(EventOrigin origin)
{
    if (!origin.pid) {
        return origin;
    }
    const auto earlier = m_recentOrigins.constFind(*origin.pid);
    // Returning the stored copy lets equal origins share one set of byte arrays through Qt's
    // implicit sharing.
    if (earlier != m_recentOrigins.constEnd() && *earlier == origin) {
        return *earlier;
    }
    // At 256 pids the whole cache is dropped, not one entry.
    if (m_recentOrigins.size() >= 256) {
        m_recentOrigins.clear();
    }
    m_recentOrigins.insert(*origin.pid, origin);
    return origin;
}

QString OriginJoin::userNameOf(quint32 uid)
{
    const auto known = m_userNames.constFind(uid);
    if (known != m_userNames.constEnd()) {
        return *known;
    }
    // A handful of users write where one user watches; the cache stays small.
    if (m_userNames.size() >= 1024) {
        m_userNames.clear();
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    QString name;
    // An unknown uid or a failed lookup caches an empty name, so it is not looked up again until
    // the cache is cleared.
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        name = QString::fromUtf8(found->pw_name);
    }
    m_userNames.insert(uid, name);
    return name;
}

void OriginJoin::keep(const QByteArray& path, KeptReport report)
{
    // Drops the oldest reports while the oldest lies before the new report's window, the count has
    // reached MaxKeptReports, or the bytes would exceed MaxKeptBytes; a report larger than
    // MaxKeptBytes alone empties the queue and is still kept.
    while (!m_keptOrder.empty() &&
           (m_keptOrder.front().first < report.timeNs - JoinWindowNs || m_keptOrder.size() >= MaxKeptReports ||
            m_keptBytes + bytesHeldBy(report.origin) > MaxKeptBytes)) {
        dropOldest();
    }
    m_keptBytes += bytesHeldBy(report.origin);
    m_keptOrder.emplace_back(report.timeNs, path);
    m_kept[path].push_back(std::move(report));
}

void OriginJoin::dropOldest()
{
    // The pair is copied, so it stays valid after pop_front.
    const auto [timeNs, path] = m_keptOrder.front();
    m_keptOrder.pop_front();
    const auto kept = m_kept.find(path);
    if (kept == m_kept.end()) {
        // All reports of the path may already have joined a record or gone with an earlier drop.
        return;
    }
    // Those of its path as old or older went with it, or joined a record already.
    std::erase_if(*kept, [this, timeNs = timeNs](const KeptReport& report) {
        if (report.timeNs > timeNs) {
            return false;
        }
        m_keptBytes -= bytesHeldBy(report.origin);
        return true;
    });
    if (kept->empty()) {
        m_kept.erase(kept);
    }
}
