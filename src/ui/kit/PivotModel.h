#pragma once

#include "base/PivotCube.h"

#include <QAbstractTableModel>

namespace kit {

// The cross-tab of a pivot cube as a table: first a column per dimension on the row
// axis with the members (a subtotal row reads "<member> Total", the last row "Grand
// Total"), then a column per column entry with the chosen summary in its format.
class PivotModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit PivotModel(PivotCube &cube, QObject *parent = nullptr);

    PivotCube &cube() const { return FCube; }
    int summary() const { return FSummary; }
    void setSummary(int summary);
    // The cube changed: its arrangement, members, sort order or collapsed members.
    void refresh();

    // Columns before the values: one per row dimension, at least one.
    int labelColumns() const;
    const PivotCube::Entry &rowEntry(int row) const;
    // For columns from labelColumns() on.
    const PivotCube::Entry &columnEntry(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString rowLabel(const PivotCube::Entry &entry, int level) const;
    QString columnLabel(const PivotCube::Entry &entry) const;

    PivotCube &FCube;
    int FSummary = 0;
};

// The table as its views show it: the header row, then every row, the display texts
// separated by the separator, a field holding the separator, a quote or a line break
// quoted with doubled quotes; lines end with lineEnd.
QString tableText(const QAbstractItemModel &model, QChar separator, const QString &lineEnd);

} // namespace kit
