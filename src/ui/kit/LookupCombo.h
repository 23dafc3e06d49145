#pragma once

#include <QAbstractTableModel>
#include <QComboBox>
#include <QStringList>
#include <algorithm>
#include <vector>

class QTableView;

namespace kit {

// The rows of a lookup combo as a grid: every row starts with its key cell, then one
// cell per column. The first FixedRows rows are the heading (the column captions),
// which the drop-down shows as its header rather than as a row to choose.
class TLookupModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TLookupModel(QObject *parent = nullptr);

    // Grid rows, heading included.
    int gridRowCount() const { return int(FRows.size()); }
    int fixedRows() const { return FFixedRows; }
    int colCount() const { return FColCount; }
    // Cell 0 is the key; cells 1 to colCount are the shown columns.
    QString cell(int gridRow, int cell) const;
    // The key of a choosable row (model row, heading not counted) as a number.
    int key(int row) const { return FKeys[size_t(row + FFixedRows)]; }
    // The first choosable row with this key; -1 when there is none.
    int rowOfKey(int key) const;
    // The first choosable row whose first shown column starts with text, ignoring
    // case; -1 when none does.
    int rowStartingWith(const QString &text) const;

    // Changes made between beginUpdate and endUpdate reach the views as one reset.
    void beginUpdate();
    void endUpdate();
    void clear();
    void setColCount(int count);
    void setFixedRows(int count);
    void addRow(const QString &key, const QStringList &texts);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString key;
        QStringList texts;
    };
    int firstChoosable() const { return std::min<int>(FFixedRows, int(FRows.size())); }

    std::vector<Row> FRows;
    std::vector<int> FKeys; // parsed once, so finding a key is a scan of integers
    int FColCount = 1;
    int FFixedRows = 0;
    int FUpdating = 0;
};

// A multi-column drop-down with a heading row and a hidden key column: the edit
// shows the first shown column of the chosen row, the drop-down shows every column
// under its caption. With lookup on, typing finds the first row whose first shown
// column begins with the typed text (ignoring case), completes the text with the
// rest of it and chooses that row; text that no row begins with chooses nothing.
class TLookupCombo : public QComboBox {
    Q_OBJECT

public:
    explicit TLookupCombo(QWidget *parent = nullptr);

    TLookupModel *lookupModel() const { return FModel; }

    // The grid-like filling interface the list fillers use.
    void beginUpdate() { FModel->beginUpdate(); }
    void endUpdate() { FModel->endUpdate(); }
    void clearRows();
    void setColCount(int count) { FModel->setColCount(count); }
    void setFixedRows(int count) { FModel->setFixedRows(count); }
    void addRow(const QString &key, const QStringList &texts) { FModel->addRow(key, texts); }
    void setLookup(bool on) { FLookup = on; }
    bool lookup() const { return FLookup; }

    // The key of the chosen row: -1 when no row is chosen, and for the row that
    // stands for an empty list ("No Data Available").
    int selectedKey() const;
    // Chooses the row carrying key; with no such row nothing is chosen and false
    // is returned.
    bool selectKey(int key);

    void showPopup() override;

signals:
    // The user chose a row (from the drop-down or by typing); key as selectedKey().
    void keyChosen(int key);
    // Editing ended on a text that no row begins with (a new entry for the list).
    void newLookupRec(const QString &text);

private:
    void onTextEdited(const QString &text);
    void onEditingFinished();
    void chooseRow(int row);
    void hideKeyColumn();

    TLookupModel *FModel;
    QTableView *FView;
    bool FLookup = false;
    QString FTyped;       // what the user typed, without the completion
    bool FEdited = false; // typed into since editing last finished
};

} // namespace kit
