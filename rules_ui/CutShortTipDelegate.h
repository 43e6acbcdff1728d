#pragma once

#include <QStyledItemDelegate>

/// Draws cells as usual and shows a cell's whole text as its tool tip when the cell shows it
/// cut short (elided), so a long pattern or extension list can still be read.
class CutShortTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
