#pragma once

#include <QString>

/// The playing time of a sound file in whole seconds, truncated, computed in integers so that a
/// file of exactly five seconds never reads as 4.999...; 0 when the file is missing, empty, a
/// folder, or cannot be decoded.
qint64 audioDurationWholeSeconds(const QString& path);
