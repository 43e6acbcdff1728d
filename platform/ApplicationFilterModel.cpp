/*
 * Keeps a row only when launchTargetOf finds a launch target for its file; a source model other
 * than QFileSystemModel has every row passed unfiltered.
 */
#include "platform/ApplicationFilterModel.h"

#include "platform/LaunchTarget.h"

#include <QFileSystemModel>

bool ApplicationFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files) {
        return true;
    }
    return launchTargetOf(files->fileInfo(files->index(sourceRow, 0, sourceParent))) != LaunchTarget::None;
}
