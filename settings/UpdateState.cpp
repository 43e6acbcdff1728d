#include "settings/UpdateState.h"

UpdateResult takeAnnouncement(UpdateState& state, const VersionAnnouncement& announcement)
{
    // Plain text equality: "1.01\r" or an older number both count as new.
    if (announcement.version == state.latestVersionSeen ||
        announcement.version == QString::fromLatin1(CurrentVersion)) {
        return UpdateResult::UpToDate;
    }
    state.latestVersionSeen = announcement.version;
    state.releaseNotes = announcement.releaseNotes;
    return UpdateResult::UpdateAvailable;
}
