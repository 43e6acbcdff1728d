#include "watch/WatchLog.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(lcWatch, "pathwarden.watch", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUserLines, "pathwarden.user", QtWarningMsg)

void sayOnStandardError(QStringView text)
{
    qCWarning(lcUserLines).noquote() << text;
}

namespace {

bool isUserLine(const QMessageLogContext& context)
{
    return context.category != nullptr && std::strcmp(context.category, lcUserLines().categoryName()) == 0;
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString text =
        isUserLine(context) ? QStringLiteral("Pathwarden: ") + message : qFormatLogMessage(type, context, message);
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

} // namespace

void installUserLineFormat()
{
    qInstallMessageHandler(writeMessage);
}
