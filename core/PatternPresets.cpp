/*
 * Supplies the rule editor's choices: the pattern presets built from the platform locations, the
 * trigger names offered for a pattern, and lookup in a choice list that ignores case and
 * surrounding spaces. Whether a pattern lies under the volumes root decides both which triggers it
 * gets and whether trimVolumePattern shortens it.
 */
#include "core/PatternPresets.h"

#include "core/EventKind.h"
#include "core/TextRules.h"

#include <array>

QString bareVolumesRoot(const Locations& locations)
{
    QString root = locations.volumesRoot;
    // Example: a root of "/media/" becomes "/media".
    if (root.endsWith(u'/')) {
        root.chop(1);
    }
    return root;
}

QStringList patternPresets(const Locations& locations)
{
    const DefaultRuleTexts& texts = locations.defaultRules;
    return {
        QString::fromLatin1(CustomPreset),
        texts.autostartPattern,
        texts.systemServicePattern,
        texts.userDataPattern + QStringLiteral("/*.sh"),
        locations.usersRoot + QStringLiteral("*/Downloads/*"),
        locations.usersRoot + QStringLiteral("*/Documents/*"),
        QStringLiteral("/tmp/*.sh"),
        QStringLiteral("/usr/local/bin/*"),
        locations.usersRoot + locations.browserExtensions,
        locations.volumesRoot + u'*',
    };
}

namespace {

/// The triggers of a pattern outside the volumes root, in popup order: the common ones first.
constexpr std::array OrdinaryTriggerKinds = {
    EventKind::Created, EventKind::Modified,     EventKind::Deleted,
    EventKind::Renamed, EventKind::ChangedOwner, EventKind::MovedToTrash,
};

/// The triggers of a pattern under the volumes root, in popup order.
constexpr std::array VolumeTriggerKinds = {EventKind::VolumeMounted, EventKind::VolumeUnmounted};

// Maps kinds to display names in array order, so popups list them as the arrays do.
template <std::size_t Count> QStringList eventKindNames(const std::array<EventKind, Count>& kinds)
{
    QStringList names;
    for (const EventKind kind : kinds) {
        names.append(eventKindName(kind));
    }
    return names;
}

} // namespace

QStringList ordinaryTriggers()
{
    return eventKindNames(OrdinaryTriggerKinds);
}

QStringList volumeTriggers()
{
    return eventKindNames(VolumeTriggerKinds);
}

bool isVolumeTrigger(QStringView trigger)
{
    for (const EventKind kind : VolumeTriggerKinds) {
        if (trigger == eventKindName(kind)) {
            return true;
        }
    }
    return false;
}

QStringList triggerChoicesFor(QStringView pattern, const Locations& locations)
{
    // Trimmed first so leading spaces do not hide the volumes root; the test is a plain prefix and
    // case sensitive.
    return trimSpaces(pattern).startsWith(locations.volumesRoot) ? volumeTriggers() : ordinaryTriggers();
}

std::optional<qsizetype> findChoice(const QStringList& choices, QStringView wanted)
{
    // Both sides get the same trim and lower-casing, so " Foo " finds "foo".
    const QString key = lowerCase(trimSpaces(wanted));
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (lowerCase(trimSpaces(choices[i])) == key) {
            return i;
        }
    }
    return std::nullopt;
}

qsizetype preferredChoice(const QStringList& choices, QStringView preferred)
{
    // Index 0 when nothing matches.
    return findChoice(choices, preferred).value_or(0);
}

QString trimVolumePattern(QStringView pattern, const Locations& locations)
{
    QString trimmed = pattern.toString();
    if (!trimmed.startsWith(locations.volumesRoot)) {
        return trimmed;
    }
    if (trimmed.endsWith(u'/')) {
        trimmed.chop(1);
    }
    if (trimmed.endsWith(QLatin1String("/*"))) {
        trimmed.chop(2);
    }
    return trimmed;
}
