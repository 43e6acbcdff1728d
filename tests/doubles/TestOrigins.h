#pragma once

#include "core/EventOrigin.h"

#include <QByteArrayList>

#include <optional>
#include <utility>

/// An origin with what pathwarden-origin could tell of the process; the rest stays unknown.
inline EventOrigin testOrigin(std::optional<qint64> pid, std::optional<quint32> uid, QByteArray executable = {},
                              EventOrigin::Gap gap = EventOrigin::Gap::None)
{
    EventOrigin origin;
    origin.pid = pid;
    origin.uid = uid;
    origin.executable = std::move(executable);
    origin.gap = gap;
    return origin;
}

/// `origin` with the command line of `arguments`, each ended by a NUL as /proc/PID/cmdline has them.
inline EventOrigin withArguments(EventOrigin origin, const QByteArrayList& arguments)
{
    origin.commandLine.clear();
    for (const QByteArray& argument : arguments) {
        origin.commandLine += argument + '\0';
    }
    return origin;
}

/// What is told of another user's process: its uid only.
inline EventOrigin otherUserOrigin(quint32 uid)
{
    return testOrigin(std::nullopt, uid, {}, EventOrigin::Gap::OtherUser);
}
