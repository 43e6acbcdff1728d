#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

/// Where the update check fetches the version file.
struct UpdateServer {
    QString url = QStringLiteral("https://pathwarden.example.org/resources/Pathwarden.udt");
    /// A certificate authority file to trust instead of the system's roots; empty in the
    /// program (tests point it at their own authority).
    QString caFile;
    std::chrono::milliseconds connectTimeout{30000};
    /// Once connected, a check ends when no byte arrives for this long (whole seconds, at least
    /// one), so a server that never answers cannot hold the one running check.
    std::chrono::seconds stallTimeout{30};
    /// A whole check ends after this long, so a server that trickles a byte now and then (and so
    /// never stalls) cannot hold it either.
    std::chrono::milliseconds totalTimeout{60000};
};

/// The largest version file accepted; a larger body ends the check like a failed transfer.
inline constexpr qsizetype MaxVersionFileSize = 1024 * 1024;

/// Fetches the version file over HTTPS with libcurl's easy interface. Blocks until the transfer
/// ends or `stop` is requested (noticed within about a second). Nothing on any failure: no
/// connection, time-out, a stall longer than `stallTimeout`, a check longer than `totalTimeout`, TLS or
/// protocol error, a body over `MaxVersionFileSize`,
/// or a stop. The HTTP status is not examined.
std::optional<QByteArray> fetchVersionFile(const UpdateServer& server, std::stop_token stop);
