/*
 * Builds events from raw path bytes or from text, keeping both forms, and tests whether the bytes
 * round-trip.
 */
#include "core/FileEvent.h"

#include "core/LineReader.h"

FileEvent FileEvent::fromBytes(QByteArray pathBytes, EventKind kind, QDateTime time, EventOrigins origins)
{
    // Decoded here, before pathBytes is moved into the event below.
    QString path = decodeUtf8Leniently(pathBytes);
    return {std::move(pathBytes), std::move(path), kind, std::move(time), std::move(origins)};
}

FileEvent FileEvent::fromText(const QString& path, EventKind kind, QDateTime time)
{
    return {path.toUtf8(), path, kind, std::move(time), {}};
}

bool FileEvent::pathIsUtf8() const
{
    return isWellFormedUtf8(pathBytes);
}
