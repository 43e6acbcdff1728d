#include "settings/VersionFile.h"

#include "core/TextRules.h"

#include <QStringList>

std::optional<VersionAnnouncement> parseVersionFile(QByteArrayView body)
{
    const qsizetype nul = body.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? body : body.first(nul));
    // Lines end at LF only, and trimming takes spaces only: a tab, or the CR of a CR LF line
    // end, stays part of its line.
    const QStringList lines = text.split(u'\n');
    const QString firstLine = trimSpaces(lines.first());
    if (!firstLine.startsWith(QStringLiteral("Pathwarden"))) {
        return std::nullopt;
    }
    VersionAnnouncement announcement;
    // A first line without a second field ("Pathwarden" alone) announces an empty version.
    announcement.version = firstLine.section(u' ', 1, 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = trimSpaces(lines.at(i));
        if (!line.isEmpty()) {
            announcement.releaseNotes += line + u'\n';
        }
    }
    return announcement;
}
