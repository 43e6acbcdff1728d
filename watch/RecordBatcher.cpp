#include "watch/RecordBatcher.h"

#include <algorithm>
#include <optional>

void RecordBatcher::add(const QByteArray& path, quint32 flags, const EventOrigins& origins)
{
    buildMergeIndex();
    if (flags & RecordFlag::Renamed) {
        m_lastRenameHalf.insert(path, m_records.size());
        m_records.push_back(RawRecord{path, flags, origins});
        return;
    }
    const auto found = m_mergeTarget.constFind(path);
    if (found != m_mergeTarget.constEnd()) {
        RawRecord& target = m_records[*found];
        target.flags |= flags;
        addOrigins(target.origins, origins);
        return;
    }
    m_mergeTarget.insert(path, m_records.size());
    m_records.push_back(RawRecord{path, flags, origins});
}

bool RecordBatcher::attachOrigin(const QByteArray& path, quint32 acceptedFlags, const EventOrigin& origin)
{
    buildMergeIndex();
    std::optional<std::size_t> latest;
    for (const auto* index : {&m_mergeTarget, &m_lastRenameHalf}) {
        const auto found = index->constFind(path);
        if (found != index->constEnd() && (m_records[*found].flags & acceptedFlags) != 0 &&
            (!latest || *found > *latest)) {
            latest = *found;
        }
    }
    if (!latest) {
        return false;
    }
    addOrigin(m_records[*latest].origins, origin);
    return true;
}

void RecordBatcher::addBatch(const RawBatch& batch)
{
    for (const RawRecord& record : batch) {
        add(record.path, record.flags, record.origins);
    }
}

void RecordBatcher::addMergedBatch(const RawBatch& batch)
{
    if (!m_records.empty()) {
        addBatch(batch);
        return;
    }
    // A batch of a hundred thousand records is delivered far more often than it waits for
    // another, so the index is built only when it is needed.
    m_records = batch;
    m_indexed = false;
}

bool RecordBatcher::insertRenameHalfAfter(const QByteArray& firstHalf, const QByteArray& path, quint32 flags)
{
    const auto half = std::find_if(m_records.rbegin(), m_records.rend(), [&firstHalf](const RawRecord& record) {
        return (record.flags & RecordFlag::Renamed) && record.path == firstHalf;
    });
    if (half == m_records.rend()) {
        return false;
    }
    m_records.insert(half.base(), RawRecord{path, flags, {}});
    // The records after it moved: the index is rebuilt when it is needed.
    m_mergeTarget.clear();
    m_lastRenameHalf.clear();
    m_indexed = false;
    return true;
}

bool RecordBatcher::turnRenameHalfInto(const QByteArray& path, quint32 flags)
{
    const auto half = std::find_if(m_records.rbegin(), m_records.rend(), [&path](const RawRecord& record) {
        return (record.flags & RecordFlag::Renamed) && record.path == path;
    });
    if (half == m_records.rend()) {
        return false;
    }
    half->flags = flags;
    // The path may now have a record to merge into earlier than this one: the index is rebuilt.
    m_mergeTarget.clear();
    m_lastRenameHalf.clear();
    m_indexed = false;
    return true;
}

void RecordBatcher::buildMergeIndex()
{
    if (m_indexed) {
        return;
    }
    m_indexed = true;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const RawRecord& record = m_records[i];
        if (record.flags & RecordFlag::Renamed) {
            m_lastRenameHalf.insert(record.path, i);
        } else if (!m_mergeTarget.contains(record.path)) {
            // A path's first record is the one later records merge into.
            m_mergeTarget.insert(record.path, i);
        }
    }
}

RawBatch RecordBatcher::take()
{
    m_mergeTarget.clear();
    m_lastRenameHalf.clear();
    m_indexed = true;
    return std::exchange(m_records, RawBatch());
}

void RecordBatcher::clear()
{
    m_mergeTarget.clear();
    m_lastRenameHalf.clear();
    m_indexed = true;
    m_records.clear();
}
