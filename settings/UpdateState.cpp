#include "settings/UpdateState.h"

#include "Version.h"

UpdateResult takeAnnouncement(UpdateState& state, const VersionAnnouncement& announcement)
{
    // Plain text equality: this version followed by a CR, or an older number, counts as new.
    if (announcement.version == state.latestVersionSeen ||
        announcement.version == QString::fromLatin1(ProgramVersion)) {
        return UpdateResult::UpToDate;
    }
    state.latestVersionSeen = announcement.version;
    state.releaseNotes = announcement.releaseNotes;
    return UpdateResult::UpdateAvailable;
}
