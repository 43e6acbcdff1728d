#pragma once

#include "platform/Locations.h"

#include <QString>
#include <QStringList>

#include <optional>

/// The entry of the presets popup that stands for "type your own pattern".
inline constexpr const char* CustomPreset = "Custom...";

/// The entries of the rule editor's presets popup for this platform, "Custom..." first and the
/// volumes root last.
QStringList patternPresets(const Locations& locations);

/// The triggers offered for a pattern outside the volumes root, in popup order.
QStringList ordinaryTriggers();

/// The triggers offered for a pattern under the volumes root, in popup order.
QStringList volumeTriggers();

/// True when `trigger` is exactly "Volume Mounted" or "Volume Unmounted".
bool isVolumeTrigger(QStringView trigger);

/// The triggers the editor offers for `pattern`: the volume triggers when the trimmed pattern
/// begins with the volumes root, the ordinary ones otherwise.
QStringList triggerChoicesFor(QStringView pattern, const Locations& locations);

/// The position in `choices` of the first item equal to `wanted` once both are trimmed and
/// lower-cased; none when no item is.
std::optional<qsizetype> findChoice(const QStringList& choices, QStringView wanted);

/// As `findChoice`, but the first item (0) when `preferred` matches none: for a popup that must
/// always show a choice.
qsizetype preferredChoice(const QStringList& choices, QStringView preferred);

/// The volumes root without its final "/", as "/media/*" reads after `trimVolumePattern`.
QString bareVolumesRoot(const Locations& locations);

/// Drops one final "/" and then a final "/*" from a pattern under the volumes root, so that
/// "/media/*" and "/media/" both become "/media". Other texts are returned unchanged.
QString trimVolumePattern(QStringView pattern, const Locations& locations);
