/*
 * Collects the local file paths carried by drag data and uses them in a one-column list that
 * accepts a drag only when it holds at least one such path, treats it as a copy, and passes the
 * paths on through `pathsDropped`.
 */
#include "platform/DropListView.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

// URLs that are not local files, or whose local path is empty, are skipped; the rest keep their
// order, and data without URLs gives an empty list.
QStringList droppedLocalPaths(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

DropListView::DropListView(const QString& columnTitle, QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({columnTitle});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void DropListView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag with no local path is left unaccepted, so it never ends in `dropEvent`.
    if (!droppedLocalPaths(*event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void DropListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedLocalPaths(*event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void DropListView::dropEvent(QDropEvent* event)
{
    // The paths are read again from the dropped data itself; when none remain, the event is not
    // accepted and no signal is sent.
    const QStringList paths = droppedLocalPaths(*event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit pathsDropped(paths);
}
