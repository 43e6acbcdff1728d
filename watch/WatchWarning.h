#pragma once

#include <QString>
#include <QtGlobal>

#include <string>

/// Something about watching that the user should know, as the engine found it. The shell words it
/// (status tool tip, standard error); the engine only says what happened.
struct WatchWarning {
    enum class Kind {
        /// No inotify instance could be made; `error` is the errno (EMFILE: the instance limit).
        InotifyUnavailable,
        /// Watching could not start for another reason; `error` is the errno.
        CannotStart,
        /// The limit of inotify watches was reached: some folders are not watched.
        WatchLimitReached,
        /// The kernel queue overflowed at `time` (HH:mm:ss); the comparison found `count` changes.
        QueueOverflowed,
        /// `count` folders cannot be read, `path` one of them; each is watched once it can be read.
        FoldersUnreadable,
        /// Watching ended on a failure after it had started; `error` is the errno.
        WatchingEnded,
    };

    Kind kind = Kind::CannotStart;
    /// The folder the warning is about (one example when `count` is more than 1), as bytes.
    std::string path;
    quint64 count = 0;
    int error = 0;
    QString time;

    friend bool operator==(const WatchWarning&, const WatchWarning&) = default;
};
