/*
 * Turns the origin helper's state into one line of text, plus a journal keyword for the lost and
 * refused states. Every string that comes from the helper passes through printablePath first.
 */
#include "engine/OriginStateText.h"

#include "core/EventLine.h"
#include "engine/WarningKeyword.h"

namespace {

QString shown(const std::string& text)
{
    return printablePath(QString::fromStdString(text));
}

} // namespace

QString originStateText(const OriginState& state)
{
    const QString helper = QStringLiteral("pathwarden-origin (%1)").arg(shown(state.socketPath));
    switch (state.kind) {
    case OriginState::Kind::Connected: {
        QString text = QStringLiteral("Connected to %1: events name the process behind them.").arg(helper);
        // Example: one path /srv whose why is "no access" appends " Events under /srv carry no
        // origin: no access.".
        for (const OriginState::PathWithoutOrigin& path : state.pathsWithoutOrigin) {
            text += QStringLiteral(" Events under %1 carry no origin: %2.").arg(shown(path.path), shown(path.why));
        }
        return text;
    }
    case OriginState::Kind::Lost:
        return QStringLiteral("Lost %1: events carry no origin until it is back.").arg(helper);
    case OriginState::Kind::Refused:
        return QStringLiteral("%1 refused the watch paths (%2): events carry no origin.").arg(helper, shown(state.why));
    }
    // Reached only for a kind outside the enumerators, and then the text is empty.
    return {};
}

const char* originStateKeyword(const OriginState& state)
{
    switch (state.kind) {
    case OriginState::Kind::Connected:
        return nullptr;
    case OriginState::Kind::Lost:
        return WarningKeyword::OriginLost;
    case OriginState::Kind::Refused:
        return WarningKeyword::OriginRefused;
    }
    return nullptr;
}
