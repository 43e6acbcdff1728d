#pragma once

#include "core/RawRecord.h"

#include <QByteArray>
#include <QHash>

/// Gathers records into one batch, coalesced as a file-event stream does: the records of one
/// path merge into that path's first record (flags OR-ed), except rename halves, which each stay
/// a record of their own at their place and absorb nothing, so the two halves of a rename stay
/// adjacent. Otherwise records keep their arrival order. A merged record keeps every distinct
/// origin of the records merged into it.
class RecordBatcher {
public:
    /// Adds one record for `path` with `flags` and the processes that made it, if known.
    void add(const QByteArray& path, quint32 flags, const EventOrigins& origins = {});

    /// Adds `origin` to the latest gathered record of `path` that has one of `acceptedFlags`.
    /// False when there is none.
    bool attachOrigin(const QByteArray& path, quint32 acceptedFlags, const EventOrigin& origin);

    /// Adds every record of `batch`, in order, under the same merge rules.
    void addBatch(const RawBatch& batch);

    /// Adds `batch`, already merged by these rules, as it is: when nothing is gathered yet, the
    /// records are taken over without building the merge index until another record comes.
    void addMergedBatch(const RawBatch& batch);

    /// Puts a rename half for `path`, with `flags`, right after the last rename half for
    /// `firstHalf`, so the two stay adjacent. False when no half for `firstHalf` is gathered.
    bool insertRenameHalfAfter(const QByteArray& firstHalf, const QByteArray& path,
                               quint32 flags = RecordFlag::Renamed);

    /// Turns the last rename half for `path` into a record with `flags` in its place (a move whose
    /// other half never came). False when no half for `path` is gathered.
    bool turnRenameHalfInto(const QByteArray& path, quint32 flags);

    bool isEmpty() const { return m_records.empty(); }
    std::size_t size() const { return m_records.size(); }

    /// Hands over the gathered batch and starts an empty one.
    RawBatch take();

    /// Drops everything gathered.
    void clear();

private:
    void buildMergeIndex();

    RawBatch m_records;
    bool m_indexed = true;
    /// Index, in m_records, of each path's first record that is not a rename half.
    QHash<QByteArray, std::size_t> m_mergeTarget;
    /// Index, in m_records, of each path's last rename half.
    QHash<QByteArray, std::size_t> m_lastRenameHalf;
};
