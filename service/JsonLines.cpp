#include "service/JsonLines.h"

#include "core/EventLine.h"
#include "core/LineReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdlib>

namespace {

/// The time as ISO 8601 with its offset from UTC always written out ("+00:00", never "Z"), as
/// `date --iso-8601=seconds` writes it.
QString isoTimeWithOffset(const QDateTime& time)
{
    // Seconds east of UTC.
    const int offset = time.offsetFromUtc();
    // Shifting the UTC time by the offset gives the local wall clock, which is then formatted
    // without a zone.
    const QString wallClock = time.toUTC().addSecs(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // An offset of 19800 s is 330 minutes, written "+05:30". An offset of -18000 s gives "-05:00",
    // and 0 gives "+00:00".
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("%1%2%3:%4")
        .arg(wallClock, offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QJsonArray byteValues(const QByteArray& bytes)
{
    QJsonArray values;
    for (const char byte : bytes) {
        // Cast through unsigned char so that each byte is 0 to 255, not a negative number.
        values.append(static_cast<unsigned char>(byte));
    }
    return values;
}

/// The gap's word, or nothing for an origin without one.
QString gapName(EventOrigin::Gap gap)
{
    switch (gap) {
    // None falls through to the empty string, which originObject leaves out.
    case EventOrigin::Gap::None:
        break;
    case EventOrigin::Gap::Ended:
        return QStringLiteral("ended");
    case EventOrigin::Gap::OtherUser:
        return QStringLiteral("other-user");
    case EventOrigin::Gap::Hidden:
        return QStringLiteral("hidden");
    case EventOrigin::Gap::ProgramChanged:
        return QStringLiteral("program-changed");
    }
    return {};
}

QJsonArray commandLineArguments(const EventOrigin& origin)
{
    QJsonArray arguments;
    for (const QByteArray& argument : origin.arguments()) {
        // Each argument is decoded leniently, so bytes that are not UTF-8 still give a string.
        arguments.append(decodeUtf8Leniently(argument));
    }
    return arguments;
}

/// One origin, with a key for each thing known of it only.
QJsonObject originObject(const EventOrigin& origin)
{
    QJsonObject object;
    if (origin.pid) {
        object.insert(QStringLiteral("pid"), *origin.pid);
    }
    if (origin.uid) {
        object.insert(QStringLiteral("uid"), qint64(*origin.uid));
    }
    if (!origin.userName.isEmpty()) {
        object.insert(QStringLiteral("user"), origin.userName);
    }
    if (!origin.executable.isEmpty()) {
        const QString executable = decodeUtf8Leniently(origin.executable);
        // Handled like the path: well-formed bytes as text, otherwise a printable form plus the
        // raw bytes.
        if (isWellFormedUtf8(origin.executable)) {
            object.insert(QStringLiteral("executable"), executable);
        } else {
            object.insert(QStringLiteral("executable"), printablePath(executable));
            object.insert(QStringLiteral("executable_bytes"), byteValues(origin.executable));
        }
    }
    if (!origin.commandLine.isEmpty()) {
        object.insert(QStringLiteral("command_line"), commandLineArguments(origin));
    }
    const QString gap = gapName(origin.gap);
    if (!gap.isEmpty()) {
        object.insert(QStringLiteral("gap"), gap);
    }
    return object;
}

QJsonArray originArray(const EventOrigins& origins)
{
    QJsonArray array;
    for (const EventOrigin& origin : origins) {
        array.append(originObject(origin));
    }
    return array;
}

} // namespace

QByteArray jsonLine(const RuleMatch& match, const FileEvent& event)
{
    QJsonObject object{
        {QStringLiteral("time"), isoTimeWithOffset(event.time)},
        {QStringLiteral("kind"), eventKindName(event.kind)},
        {QStringLiteral("rule"), match.number},
        {QStringLiteral("pattern"), match.rule.filePattern},
        {QStringLiteral("action"), match.rule.action},
    };
    if (event.pathIsUtf8()) {
        object.insert(QStringLiteral("path"), event.path);
    } else {
        object.insert(QStringLiteral("path"), printablePath(event.path));
        object.insert(QStringLiteral("path_bytes"), byteValues(event.pathBytes));
    }
    if (!event.origins.isEmpty()) {
        object.insert(QStringLiteral("origins"), originArray(event.origins));
    }
    // Every character a terminal would act on or reorder is written as its \u escape, as JSON
    // allows: a reader's terminal shows the line as it is, a parser reads the same text.
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // A character outside the Basic Multilingual Plane is written as its surrogate pair's escapes.
    QString escaped;
    // Escapes only lengthen the text, so its length is a lower bound.
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is one character. An unpaired surrogate is
        // handled alone, with its own code.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char32_t character = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        for (qsizetype unit = i; unit < i + units; ++unit) {
            if (isUnprintable(character)) {
                escaped += QStringLiteral("\\u%1").arg(text[unit].unicode(), 4, 16, QLatin1Char('0'));
            } else {
                escaped += text[unit];
            }
        }
        // Steps past the low surrogate of a pair.
        i += units - 1;
    }
    return escaped.toUtf8();
}

void JsonLines::ruleMatched(const RuleMatch& match, const FileEvent& event)
{
    // After one failure, no further line is attempted.
    if (m_error != 0) {
        return;
    }
    const QByteArray line = jsonLine(match, event) + '\n';
    // Cleared first so that an errno left by earlier calls is not reported for this line.
    errno = 0;
    const bool written =
        std::fwrite(line.constData(), 1, std::size_t(line.size()), m_stream) == std::size_t(line.size());
    if (!written || std::fflush(m_stream) != 0) {
        // EIO when the failing call set no errno.
        m_error = errno != 0 ? errno : EIO;
    }
}
