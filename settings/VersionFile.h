#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

/// What the update server's version file announces.
struct VersionAnnouncement {
    /// The second " "-separated field of the first line; may be empty.
    QString version;
    /// Every later line that is not empty after trimming, each followed by LF.
    QString releaseNotes;

    friend bool operator==(const VersionAnnouncement&, const VersionAnnouncement&) = default;
};

/// Reads a version file: UTF-8 up to the first NUL, lines split at LF only (a CR stays in its
/// line), each line trimmed of spaces. Nothing when the first line does not begin with
/// "Pathwarden".
std::optional<VersionAnnouncement> parseVersionFile(QByteArrayView body);
