#pragma once

#include <QByteArray>
#include <QList>

/// The priorities of journal entries that the program uses (syslog's numbers).
enum class JournalPriority { Warning = 4, Notice = 5, Info = 6, Debug = 7 };

/// One entry's fields, each "NAME=value"; a value may hold any bytes, a line feed included.
using JournalFields = QList<QByteArray>;

/// Where the program's entries for the systemd journal go.
class Journal {
public:
    virtual ~Journal() = default;
    /// Whether entries reach a journal at all.
    virtual bool isAvailable() const = 0;
    /// Sends one entry with `fields`; the priority and SYSLOG_IDENTIFIER=pathwarden are added.
    /// Nothing happens when no journal is there.
    virtual void send(JournalPriority priority, const JournalFields& fields) = 0;
};

/// The journal of this system, through libsystemd's native protocol: only when journald's socket
/// is there when the program starts (no systemd, a container), else it is silent.
class SystemJournal final : public Journal {
public:
    SystemJournal();
    bool isAvailable() const override { return m_available; }
    void send(JournalPriority priority, const JournalFields& fields) override;

private:
    const bool m_available;
};

/// Whether standard error already goes to the journal (a systemd service's output): then what
/// the journal gets as entries is not printed again.
bool standardErrorIsJournal();
