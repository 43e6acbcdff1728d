#pragma once

#include "settings/VersionFile.h"

#include <QString>

/// What the update check remembers during one run.
struct UpdateState {
    /// The version the last "new version" result announced, or `ProgramVersion` after "No Thanks!".
    QString latestVersionSeen;
    /// The release notes of the last "new version" result.
    QString releaseNotes;
};

/// What one check tells the user.
enum class UpdateResult { UpToDate, UpdateAvailable };

/// Compares an announcement with the state: the same text as `latestVersionSeen` or as
/// `ProgramVersion` is up to date; any other text is new and is remembered with its notes.
UpdateResult takeAnnouncement(UpdateState& state, const VersionAnnouncement& announcement);
