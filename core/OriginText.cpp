/*
 * Turns event origins into one-line printable text. Executable and argument bytes are decoded
 * leniently and made printable. A process without a known executable is described by its uid and
 * the gap recorded for it. originLine joins each origin's text after "by ".
 */
#include "core/OriginText.h"

#include "core/EventLine.h"
#include "core/LineReader.h"

#include <QStringList>

namespace {

/// What is said of a process whose executable is not known, by what its uid and gap tell.
QString processWithoutExecutable(const EventOrigin& origin)
{
    // Without a uid only the hidden case is distinguished; every other gap reads as ended.
    if (!origin.uid) {
        return origin.gap == EventOrigin::Gap::Hidden ? QStringLiteral("a process hidden by /proc")
                                                      : QStringLiteral("a process that had ended");
    }
    switch (origin.gap) {
    case EventOrigin::Gap::OtherUser:
        return QStringLiteral("a process of uid %1 (another user)").arg(*origin.uid);
    case EventOrigin::Gap::Hidden:
        return QStringLiteral("a process of uid %1 hidden by /proc").arg(*origin.uid);
    case EventOrigin::Gap::ProgramChanged:
        return QStringLiteral("a process of uid %1 that had started another program").arg(*origin.uid);
    // None and Ended fall through to the ended wording after the switch.
    case EventOrigin::Gap::None:
    case EventOrigin::Gap::Ended:
        break;
    }
    return QStringLiteral("a process of uid %1 that had ended").arg(*origin.uid);
}

} // namespace

QString printableExecutable(const EventOrigin& origin)
{
    return printablePath(decodeUtf8Leniently(origin.executable));
}

QString printableCommandLine(const EventOrigin& origin)
{
    QStringList arguments;
    for (const QByteArray& argument : origin.arguments()) {
        arguments.append(decodeUtf8Leniently(argument));
    }
    return printablePath(arguments.join(u' '));
}

QString originText(const EventOrigin& origin)
{
    if (origin.executable.isEmpty()) {
        return processWithoutExecutable(origin);
    }
    // Joined, not put through arg(): a "%2" in a name would be filled in too.
    const QString executable = printableExecutable(origin);
    // Example: executable /usr/bin/curl with pid 4242 gives "/usr/bin/curl (pid 4242)"; without a
    // pid the path stands alone.
    return origin.pid ? executable + QStringLiteral(" (pid ") + QString::number(*origin.pid) + u')' : executable;
}

QString originLine(const EventOrigins& origins)
{
    // No origins give no line at all, rather than a bare "by ".
    if (origins.isEmpty()) {
        return {};
    }
    QStringList texts;
    texts.reserve(origins.size());
    for (const EventOrigin& origin : origins) {
        texts.append(originText(origin));
    }
    return QStringLiteral("by ") + texts.join(QStringLiteral(", "));
}
