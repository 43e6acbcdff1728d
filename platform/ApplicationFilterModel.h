#pragma once

#include <QSortFilterProxyModel>

/// Narrows a file dialog's listing to what Launch App can use: folders, desktop entries and
/// executable files.
class ApplicationFilterModel final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
