#include "rules_ui/CutShortTipDelegate.h"

#include "platform/PlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace {

/// True when the style draws the cell's text elided: wider than its text rectangle less the
/// margin the style keeps on either side.
bool isCutShort(const QStyleOptionViewItem& cell, const QWidget& view)
{
    const QStyle* style = view.style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, &view);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return cell.fontMetrics.horizontalAdvance(cell.text) > textRect.width() - 2 * margin;
}

} // namespace

bool CutShortTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && view && index.isValid()) {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (!cell.text.isEmpty() && isCutShort(cell, *view)) {
            QToolTip::showText(event->globalPos(), plainTextToolTip(cell.text), view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
