#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// Who made a change, as far as pathwarden-origin could tell and was allowed to say: the process's
/// pid, executable, command line and user, or what is known of a process that had ended or that
/// belongs to another user.
struct EventOrigin {
    /// Why some details are missing.
    enum class Gap {
        None,
        /// The process ended before all its details were read.
        Ended,
        /// The process belongs to another user: only its uid is told.
        OtherUser,
        /// /proc hides the process (mounted with hidepid).
        Hidden,
        /// The process started another program after the change: what /proc shows now is not
        /// what made it, and the program that did is not known for sure.
        ProgramChanged,
    };

    std::optional<qint64> pid;
    std::optional<quint32> uid;
    /// The uid's login name; empty when the uid is unknown or has no passwd entry.
    QString userName;
    /// The executable's path as the kernel gave its bytes; empty when unknown or withheld.
    QByteArray executable;
    /// The arguments, each ended by a NUL as in /proc/PID/cmdline; empty when unknown or withheld.
    QByteArray commandLine;
    Gap gap = Gap::None;

    friend bool operator==(const EventOrigin&, const EventOrigin&) = default;

    /// The arguments of `commandLine`, as bytes.
    QList<QByteArray> arguments() const;
};

/// The origins of one event, in the order they were seen.
using EventOrigins = QList<EventOrigin>;

/// The most origins an event keeps: a path written by more processes than this within one batch
/// keeps the first ones and, always, the latest.
inline constexpr qsizetype MaxOriginsPerEvent = 8;

/// Adds `origin` to `origins` unless the same process is already there; a copy that knows more
/// (a command line the first report lacked) fills in what was missing. When `origins` is full,
/// the last one is replaced, so a later writer is never hidden behind earlier ones.
void addOrigin(EventOrigins& origins, const EventOrigin& origin);

/// Adds every origin of `more` to `origins`, as `addOrigin` does.
void addOrigins(EventOrigins& origins, const EventOrigins& more);
