#pragma once

#include "core/EventKind.h"
#include "core/EventOrigin.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

/// One file event, as classification reports it and everything downstream receives it.
struct FileEvent {
    /// The path's bytes as the kernel gave them: what the journal records and what a program
    /// opens, whatever the encoding.
    QByteArray pathBytes;
    /// The path as text (a byte that begins no UTF-8 sequence reads as "?"): what rules match.
    QString path;
    EventKind kind = EventKind::Created;
    /// When the event was classified, with the local offset from UTC.
    QDateTime time;
    /// The processes that made the change, when pathwarden-origin told them; empty without it.
    EventOrigins origins;

    /// An event whose text is read from `pathBytes`.
    static FileEvent fromBytes(QByteArray pathBytes, EventKind kind, QDateTime time, EventOrigins origins = {});
    /// An event whose bytes are the UTF-8 of `path` (tests, paths known as text).
    static FileEvent fromText(const QString& path, EventKind kind, QDateTime time);

    /// Whether `pathBytes` is well-formed UTF-8, so that `path` gives it back exactly.
    bool pathIsUtf8() const;
};
