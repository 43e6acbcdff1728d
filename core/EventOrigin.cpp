#include "core/EventOrigin.h"

namespace {

/// Two reports of one process: the same pid and user, and no executable that differs (a report
/// read after the process ended may lack it).
bool isSameProcess(const EventOrigin& a, const EventOrigin& b)
{
    if (a.pid != b.pid || a.uid != b.uid) {
        return false;
    }
    if (!a.pid) {
        // Without a pid, only identical reports are known to be the same process.
        return a == b;
    }
    return a.executable.isEmpty() || b.executable.isEmpty() || a.executable == b.executable;
}

void fillIn(EventOrigin& known, const EventOrigin& more)
{
    if (known.executable.isEmpty() && !more.executable.isEmpty()) {
        known.executable = more.executable;
    }
    if (known.commandLine.isEmpty() && !more.commandLine.isEmpty()) {
        known.commandLine = more.commandLine;
    }
    if (known.userName.isEmpty()) {
        known.userName = more.userName;
    }
    if (!known.executable.isEmpty() && !known.commandLine.isEmpty()) {
        known.gap = EventOrigin::Gap::None;
    }
}

} // namespace

QList<QByteArray> EventOrigin::arguments() const
{
    QList<QByteArray> arguments = commandLine.split('\0');
    // The last argument ends with a NUL too, which leaves an empty piece after it.
    if (!arguments.isEmpty() && arguments.constLast().isEmpty()) {
        arguments.removeLast();
    }
    return arguments;
}

void addOrigin(EventOrigins& origins, const EventOrigin& origin)
{
    for (EventOrigin& known : origins) {
        if (isSameProcess(known, origin)) {
            fillIn(known, origin);
            return;
        }
    }
    if (origins.size() < MaxOriginsPerEvent) {
        origins.append(origin);
    } else {
        origins.last() = origin;
    }
}

void addOrigins(EventOrigins& origins, const EventOrigins& more)
{
    for (const EventOrigin& origin : more) {
        addOrigin(origins, origin);
    }
}
