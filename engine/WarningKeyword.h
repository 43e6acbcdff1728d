#pragma once

/// The stable keywords of the journal's PATHWARDEN_WARNING field: what scripts and alerting
/// rules select on, so they never change once released.
namespace WarningKeyword {
/// No inotify instance could be made: the per-user limit of instances was reached.
inline constexpr const char* InotifyInstanceLimit = "inotify_instance_limit";
/// No inotify instance could be made for another reason.
inline constexpr const char* InotifyUnavailable = "inotify_unavailable";
/// Watching could not start.
inline constexpr const char* WatchingNotStarted = "watching_not_started";
/// Watching ended on a failure after it had started: nothing is reported until it starts again.
inline constexpr const char* WatchingEnded = "watching_ended";
/// The limit of inotify watches was reached: some folders are not watched.
inline constexpr const char* InotifyWatchLimit = "inotify_watch_limit";
/// The kernel's event queue overflowed and a rescan recovered what it could.
inline constexpr const char* QueueOverflowRecovered = "queue_overflow_recovered";
/// Folders under the watch paths cannot be read.
inline constexpr const char* FoldersUnreadable = "folders_unreadable";
/// The rules file could not be read whole; it is kept as it is.
inline constexpr const char* RulesFileKept = "rules_file_kept";
/// The watch paths file could not be read whole; it is kept as it is.
inline constexpr const char* WatchPathsFileKept = "watch_paths_file_kept";
/// Log Event cannot write the log file.
inline constexpr const char* LogFileUnwritable = "log_file_unwritable";
/// The user skipped the remaining alerts of a delivery.
inline constexpr const char* AlertsSkipped = "alerts_skipped";
/// pathwarden-origin went away: events carry no origin until it is back.
inline constexpr const char* OriginLost = "origin_lost";
/// pathwarden-origin refused the watch paths: events carry no origin.
inline constexpr const char* OriginRefused = "origin_refused";
} // namespace WarningKeyword
