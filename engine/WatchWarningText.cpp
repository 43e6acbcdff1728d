/*
 * Turns each kind of watch warning into one line of user-facing text and into its stable journal
 * keyword. Both switches split InotifyUnavailable on EMFILE in the same way, so the text and the
 * keyword agree. Counts use English digit grouping, and error numbers are described through
 * errorText.
 */
#include "engine/WatchWarningText.h"

#include "core/EventLine.h"
#include "engine/WarningKeyword.h"
#include "platform/ErrorText.h"
#include "watch/WatchLog.h"

#include <QLocale>

#include <cerrno>

namespace {

QString counted(quint64 count, const char* one, const char* many)
{
    // Example: 1 gives "1 change", 0 gives "0 changes" and 12345 gives "12,345 changes".
    return count == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                      : QStringLiteral("%1 %2").arg(QLocale(QLocale::English).toString(count), QLatin1String(many));
}

QString systemText(int error)
{
    // The bytes from errorText are decoded as the local 8-bit encoding.
    return QString::fromLocal8Bit(errorText(error));
}

} // namespace

QString watchWarningText(const WatchWarning& warning)
{
    using Kind = WatchWarning::Kind;
    switch (warning.kind) {
    case Kind::InotifyUnavailable:
        // For this kind, EMFILE is read as the per-user instance limit, so the text names that
        // sysctl instead of the system's error text.
        if (warning.error == EMFILE) {
            return QStringLiteral("Watching could not start: the system's limit of inotify instances was reached "
                                  "(fs.inotify.max_user_instances).");
        }
        return QStringLiteral("Watching could not start: inotify is not available (%1).")
            .arg(systemText(warning.error));
    case Kind::CannotStart:
        return QStringLiteral("Watching could not start: %1.").arg(systemText(warning.error));
    case Kind::WatchingEnded:
        return QStringLiteral("Watching stopped on a failure (%1): changes are not reported until it starts again.")
            .arg(systemText(warning.error));
    case Kind::WatchLimitReached:
        return QStringLiteral("The system's limit of inotify watches was reached (fs.inotify.max_user_watches): "
                              "some folders under the watch paths are not watched.");
    case Kind::QueueOverflowed:
        return QStringLiteral("The kernel's event queue overflowed at %1; the rescan found %2.")
            .arg(warning.time, counted(warning.count, "change", "changes"));
    case Kind::FoldersUnreadable: {
        // A folder's name is anyone's to choose: shown as the event line shows paths.
        const QString path = printablePath(QString::fromStdString(warning.path));
        // Example: a count of 1 gives "1 folder under the watch paths cannot be read (/x): what is
        // written into it is reported once it can be read."; a count of 3 uses "such as /x",
        // "them" and "they can".
        return QStringLiteral("%1 under the watch paths cannot be read (%2%3): what is written into %4 is "
                              "reported once %5 be read.")
            .arg(counted(warning.count, "folder", "folders"),
                 warning.count == 1 ? QString() : QStringLiteral("such as "), path,
                 warning.count == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                 warning.count == 1 ? QStringLiteral("it can") : QStringLiteral("they can"));
    }
    }
    // Reached only for a kind outside the enumerators.
    return QString();
}

const char* watchWarningKeyword(const WatchWarning& warning)
{
    using Kind = WatchWarning::Kind;
    switch (warning.kind) {
    case Kind::InotifyUnavailable:
        return warning.error == EMFILE ? WarningKeyword::InotifyInstanceLimit : WarningKeyword::InotifyUnavailable;
    case Kind::CannotStart:
        return WarningKeyword::WatchingNotStarted;
    case Kind::WatchingEnded:
        return WarningKeyword::WatchingEnded;
    case Kind::WatchLimitReached:
        return WarningKeyword::InotifyWatchLimit;
    case Kind::QueueOverflowed:
        return WarningKeyword::QueueOverflowRecovered;
    case Kind::FoldersUnreadable:
        return WarningKeyword::FoldersUnreadable;
    }
    // A kind outside the enumerators falls back to watching_not_started, so the keyword is never
    // null.
    return WarningKeyword::WatchingNotStarted;
}

void logWatchWarning(const WatchWarning& warning)
{
    sayOnStandardError(watchWarningText(warning));
}
