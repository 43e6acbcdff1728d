/*
 * Merges raw records by path. A record whose path was already seen since the last take or clear
 * ORs its flags into that path's first record. A rename is never merged and never becomes a merge
 * target, so each rename stays its own entry.
 */
#include "monitor/RecordBatcher.h"

void RecordBatcher::add(const QByteArray& path, quint32 flags)
{
    if (flags & RecordFlag::Renamed) {
        m_records.push_back(RawRecord{path, flags});
        return;
    }
    const auto found = m_mergeTarget.constFind(path);
    if (found != m_mergeTarget.constEnd()) {
        m_records[*found].flags |= flags;
        return;
    }
    m_mergeTarget.insert(path, m_records.size());
    m_records.push_back(RawRecord{path, flags});
}

void RecordBatcher::addBatch(const RawBatch& batch)
{
    for (const RawRecord& record : batch) {
        if (record.path) {
            add(*record.path, record.flags);
        } else {
            // Classification skips records without a path; keep them for it to decide.
            m_records.push_back(record);
        }
    }
}

RawBatch RecordBatcher::take()
{
    // The indices in m_mergeTarget point into the batch being handed out, so they must be dropped
    // along with it.
    m_mergeTarget.clear();
    return std::exchange(m_records, RawBatch());
}

void RecordBatcher::clear()
{
    m_mergeTarget.clear();
    m_records.clear();
}
