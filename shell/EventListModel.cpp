/*
 * Holds the matched-event rows behind a flat Qt list model. appendEventLine adds at the bottom and
 * trims from the top down to MaxEventRows, and clear resets the model. hasRowsChanged fires only
 * when the list goes from empty to non-empty or back. Two free helpers tie a Clear button's
 * enabled state to the model and copy one row's text.
 */
#include "shell/EventListModel.h"

#include "platform/PlainText.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>

EventListModel::EventListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int EventListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, so any valid parent reports zero.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant EventListModel::data(const QModelIndex& index, int role) const
{
    // Only the display and tool-tip roles carry data; an out-of-range row or any other role gives
    // an empty QVariant.
    if (!index.isValid() || index.row() >= int(m_rows.size()) || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const Row& row = m_rows[std::size_t(index.row())];
    if (role == Qt::DisplayRole) {
        return row.line;
    }
    // Plain text always: the origin line holds names that whoever started the process chose.
    return plainTextToolTip(row.originLine ? row.line + u'\n' + *row.originLine : row.line);
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return QStringLiteral("Matching Rule Events");
    }
    return {};
}

void EventListModel::appendEventLine(const QString& line, const QString& originLine)
{
    const bool wasEmpty = m_rows.empty();
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    // An empty origin stores a null pointer, so the tool tip shows the line alone.
    m_rows.push_back({line, originLine.isEmpty() ? nullptr : std::make_unique<const QString>(originLine)});
    endInsertRows();
    // With the cap at 10000, the 10001st append removes row 0, so views see an insert and then a
    // removal at the top.
    while (m_rows.size() > std::size_t(MaxEventRows)) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_rows.pop_front();
        endRemoveRows();
    }
    // Appends into a list that already has rows emit nothing.
    if (wasEmpty) {
        emit hasRowsChanged(true);
    }
}

void EventListModel::clear()
{
    // Returning early keeps hasRowsChanged(false) from firing for a list that is already empty.
    if (m_rows.empty()) {
        return;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
    emit hasRowsChanged(false);
}

QString EventListModel::rowText(int row) const
{
    if (row < 0 || row >= int(m_rows.size())) {
        return {};
    }
    return m_rows[std::size_t(row)].line;
}

void keepClearEventsEnabled(EventListModel& events, QAbstractButton& clearEvents)
{
    clearEvents.setEnabled(events.hasRows());
    // The setEnabled call above covers the state now; the connection covers every later change.
    QObject::connect(&events, &EventListModel::hasRowsChanged, &clearEvents, &QAbstractButton::setEnabled);
}

void copyEventRowToClipboard(const EventListModel& events, int row)
{
    if (row < 0 || row >= events.rowCount()) {
        return;
    }
    QGuiApplication::clipboard()->setText(events.rowText(row));
}
