#pragma once

#include "platform/Journal.h"

#include <utility>
#include <vector>

/// Keeps the entries it is sent, in order, and reaches no real journal.
class RecordingJournal final : public Journal {
public:
    struct Entry {
        JournalPriority priority;
        JournalFields fields;

        /// The value of the field `name`; empty when the entry has none.
        QByteArray field(const QByteArray& name) const
        {
            for (const QByteArray& each : fields) {
                if (each.startsWith(name + '=')) {
                    return each.mid(name.size() + 1);
                }
            }
            return {};
        }
    };

    bool isAvailable() const override { return true; }
    void send(JournalPriority priority, const JournalFields& fields) override { entries.push_back({priority, fields}); }

    std::vector<Entry> entries;
};
