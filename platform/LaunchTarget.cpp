#include "platform/LaunchTarget.h"

#include <QFileInfo>

LaunchTarget launchTargetOf(const QFileInfo& item)
{
    if (item.isDir()) {
        return LaunchTarget::Folder;
    }
    // Devices, pipes and sockets are never launched, whatever their name or mode.
    if (!item.isFile()) {
        return LaunchTarget::None;
    }
    // Whether it is a valid entry is settled when it is launched.
    if (item.fileName().endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        return LaunchTarget::DesktopEntry;
    }
    return item.isExecutable() ? LaunchTarget::Program : LaunchTarget::None;
}
