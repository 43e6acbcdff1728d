/*
 * Gives each view an event filter, owned by that view, which handles the first movement key while
 * no row is current: it makes the first or last row current and consumes the key.
 */
#include "platform/ListKeys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {

/// Watches the key presses of one view; owned by it.
class RealEnds final : public QObject {
public:
    explicit RealEnds(QAbstractItemView& view)
        : QObject(&view)
        , m_view(view)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter steps aside when there is a current row or no model, so the view's own key
        // handling stays in those cases.
        if (event->type() != QEvent::KeyPress || m_view.currentIndex().isValid() || !m_view.model()) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Rows are counted under the root index, which is the level the view shows; any modifier,
        // such as Shift, leaves the key to the view.
        const int rows = m_view.model()->rowCount(m_view.rootIndex());
        if (rows == 0 || key->modifiers() != Qt::NoModifier) {
            return QObject::eventFilter(watched, event);
        }
        int row = -1;
        switch (key->key()) {
        case Qt::Key_Home:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            row = 0;
            break;
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            // With 5 rows, End, Up and Page Up make row 4 current.
            row = rows - 1;
            break;
        default:
            return QObject::eventFilter(watched, event);
        }
        const QModelIndex index = m_view.model()->index(row, 0, m_view.rootIndex());
        m_view.setCurrentIndex(index);
        m_view.scrollTo(index);
        // Consuming the key keeps the view from moving again from the row it would otherwise pick.
        return true;
    }

private:
    QAbstractItemView& m_view;
};

} // namespace

void startMovesAtTheRealEnds(QAbstractItemView& view)
{
    view.installEventFilter(new RealEnds(view));
}
