/*
 * Checks that a kernel release string has a major version of 5 or more, and supplies the message
 * shown on older kernels.
 */
#include "shell/OsGate.h"

#include <QRegularExpression>

bool kernelIsSupported(const QString& release)
{
    static const QRegularExpression version(QStringLiteral("^(\\d+)\\.\\d+"));
    const QRegularExpressionMatch match = version.match(release);
    // A release with no leading "major.minor" form counts as unsupported.
    if (!match.hasMatch()) {
        return false;
    }
    return match.captured(1).toInt() >= 5;
}

QString unsupportedSystemMessage()
{
    return QStringLiteral("Sorry, this program is intended for use on Linux 5.0 or later.\n\rThis app will now quit.");
}
