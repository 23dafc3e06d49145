#pragma once

#include "data/data.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>
#include <vector>

namespace kit {

// The entries of a column list box: each a text whose ";"-separated parts are the
// columns, and the integer key the entry carries. Parts are cut out of the text only
// when a cell is asked for, so a fill costs one string per entry whatever is shown.
class TColumnListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TColumnListModel(QObject *parent = nullptr);

    void clear();
    // Replaces every entry at once (one reset, however many entries).
    void setItems(std::vector<TLItemID> items);
    void append(const TLItemID &item);
    const TLItemID &item(int row) const { return FItems[size_t(row)]; }
    int count() const { return int(FItems.size()); }
    // The row of the first entry carrying key; -1 when none does.
    int rowOfKey(int key) const;

    // Column headings; without any the list shows no heading.
    void setCaptions(const QStringList &captions);
    const QStringList &captions() const { return FCaptions; }
    // Entries are kept in the order of their texts (case-insensitive) when on.
    void setSorted(bool sorted);
    bool sorted() const { return FSorted; }

    // The part of a ";"-separated text in the given column; empty when it has fewer.
    static QString part(const QString &text, int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void sortItems();
    void widenFor(const QString &text);

    std::vector<TLItemID> FItems;
    QStringList FCaptions;
    int FParts = 1;
    bool FSorted = false;
};

// A list box whose entries show their ";"-separated parts as aligned columns and
// carry an integer key each (what the screens' lists of rows are made of).
class TColumnListBox : public QTableView {
    Q_OBJECT

public:
    explicit TColumnListBox(QWidget *parent = nullptr);

    TColumnListModel *listModel() const { return FModel; }

    void clear();
    void addItem(const QString &text, int key);
    void setItems(std::vector<TLItemID> items);
    int count() const { return FModel->count(); }
    const TLItemID &item(int row) const { return FModel->item(row); }

    void setCaptions(const QStringList &captions);
    void setSorted(bool sorted) { FModel->setSorted(sorted); }

    // The selected entry's row, or -1; setting -1 clears the selection.
    int itemIndex() const;
    void setItemIndex(int row);
    // The key of the selected entry; -1 when none is selected.
    int selectedKey() const;
    // Selects the entry carrying key; false (and nothing selected) when none does.
    bool selectKey(int key);

signals:
    // The selection moved to another entry (by the user's mouse or keys, or by the
    // program); -1 when nothing is selected any more. When it is told, the entry is
    // already the selected one (itemIndex, selectedKey).
    void currentKeyChanged(int key);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    void announceChosen();
    void fitColumns();

    TColumnListModel *FModel;
    // The entry last told of; invalid for none.
    QPersistentModelIndex FAnnounced;
};

} // namespace kit
