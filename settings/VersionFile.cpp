#include "settings/VersionFile.h"

#include <QStringList>

namespace {

/// Trims U+0020 only: tabs and the CR of a CR LF line end are part of the line.
QString trimSpaces(const QString& line)
{
    qsizetype first = 0;
    qsizetype end = line.size();
    while (first < end && line.at(first) == u' ') {
        ++first;
    }
    while (end > first && line.at(end - 1) == u' ') {
        --end;
    }
    return line.mid(first, end - first);
}

} // namespace

std::optional<VersionAnnouncement> parseVersionFile(QByteArrayView body)
{
    const qsizetype nul = body.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? body : body.first(nul));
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
