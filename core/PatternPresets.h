#pragma once

#include "platform/Locations.h"

#include <QString>
#include <QStringList>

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

/// The position in `choices` of the first item equal to `preferred` once both are trimmed and
/// lower-cased; 0 when `preferred` is empty or matches none.
qsizetype preferredChoice(const QStringList& choices, QStringView preferred);

/// The volumes root without its final "/", as "/media/*" reads after `trimVolumePattern`.
QString bareVolumesRoot(const Locations& locations);

/// Drops one final "/" and then a final "/*" from a pattern under the volumes root, so that
/// "/media/*" and "/media/" both become "/media". Other texts are returned unchanged.
QString trimVolumePattern(QStringView pattern, const Locations& locations);
