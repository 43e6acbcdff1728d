#pragma once

#include "actions/MatchedEventList.h"

#include <QAbstractListModel>
#include <QString>

#include <deque>
#include <memory>

class QAbstractButton;

/// The most rows the "Matching Rule Events" list keeps; the oldest go first.
inline constexpr int MaxEventRows = 10000;

/// The rows of the "Matching Rule Events" list: one event line per matched event, oldest
/// first; a row's tool tip adds the processes behind the event, when they are known. Dropping
/// the oldest row is constant time, so a full list costs no more per event.
class EventListModel final : public QAbstractListModel, public MatchedEventList {
    Q_OBJECT
public:
    explicit EventListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// The column title "Matching Rule Events".
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Appends a row at the bottom, then drops the oldest rows beyond `MaxEventRows`.
    void appendEventLine(const QString& line, const QString& originLine) override;
    /// Appends a row of an event whose origin is not known.
    void appendEventLine(const QString& line) { appendEventLine(line, {}); }
    /// Removes every row ("Clear Events").
    void clear();
    bool hasRows() const { return !m_rows.empty(); }
    /// The text of a row; empty for a row that does not exist.
    QString rowText(int row) const;

signals:
    /// The list became empty or stopped being empty.
    void hasRowsChanged(bool hasRows);

private:
    struct Row {
        QString line;
        /// Null when no origin is known, as for most rows without the helper: a full list then
        /// costs a pointer per row more, not a string.
        std::unique_ptr<const QString> originLine;
    };

    std::deque<Row> m_rows;
};

/// Keeps "Clear Events" enabled exactly while the list has rows, from now on.
void keepClearEventsEnabled(EventListModel& events, QAbstractButton& clearEvents);

/// Puts exactly the row's text on the clipboard, replacing what was there; nothing happens
/// for no row (-1) or a row that does not exist.
void copyEventRowToClipboard(const EventListModel& events, int row);
