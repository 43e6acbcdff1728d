#pragma once

#include <QTreeWidget>

/// A one-column list with a column title that reports the local paths of items dropped on it
/// (copy operation).
class DropListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit DropListView(const QString& columnTitle, QWidget* parent = nullptr);

signals:
    /// Items were dropped; their local paths, in the order given.
    void pathsDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

/// The local file paths among dropped data.
QStringList droppedLocalPaths(const QMimeData& data);
