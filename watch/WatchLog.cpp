#include "watch/WatchLog.h"

#include <QByteArray>

#include <cstdio>

Q_LOGGING_CATEGORY(lcWatch, "pathwarden.watch", QtWarningMsg)

void sayOnStandardError(QStringView text)
{
    // One write: lines said from the engine's thread and the main thread never mix.
    const QByteArray line = "Pathwarden: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}
