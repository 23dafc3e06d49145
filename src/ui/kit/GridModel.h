#pragma once

#include "base/FormatFloat.h"
#include "data/cData.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

namespace kit {

// One column of a data grid: the field it shows, its caption and how its cells are
// shown and edited.
struct TGridColumn {
    enum class Kind {
        Text,      // one line of text, at most the field's size
        MultiLine, // free text with line breaks (memo and text blob fields)
        Number,    // a number edited with a spin box
        Currency,  // an amount shown through a display format
        Date,      // the date of a date-and-time field
        PickList,  // a text chosen from the column's pick list
        CheckBox,  // a flag field holding CheckedValue or UncheckedValue
    };

    QString field{};
    QString caption{};
    Kind kind = Kind::Text;
    // Number and Currency: the formatFloat format of the cells. Empty means the
    // system's amount format for Currency and general formatting for Number.
    QString displayFormat{};
    // The format of the footer sum; empty means the cells' format.
    QString footerFormat{};
    // Number and Currency: the decimals the editor accepts.
    int decimals = 2;
    QStringList pickList{};
    QString checkedValue = QStringLiteral("T");
    QString uncheckedValue = QStringLiteral("F");
    bool readOnly = false;
    // The footer shows the column's sum.
    bool footerSum = false;
    // Number and Currency: values below the minimum or above the maximum are refused.
    std::optional<double> minimum{};
    std::optional<double> maximum{};
    // Currency: typed text with more decimals than `decimals` is refused, not rounded.
    bool strictDecimals = false;
    // A read-only column: its cells (and its footer sum) show what this gives for
    // the data set's row rather than the field's own value.
    std::function<QVariant(TData &data, int row)> value{};
};

// A table model over a TData: one row per buffered row of the data set, one column
// per declared column. Rows reach the view as the view asks for more (fetchMore, in
// batches of FetchBatch), and a cell's value is converted only when the cell is asked
// for. Editing a cell goes through the data set as a data-aware grid does: move to
// the row (posting the row being edited, if another), Edit when browsing, then set
// the field; posting is left to the screen or to the next move to another row.
//
// The model follows every change of the data set (rows appended, inserted, removed,
// changed, reset) with the matching notifications. The data set announces a change
// after making it, so while a notification is under way the model still answers for
// its previous rows.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int FetchBatch = 256;

    // Why an entry of a Number or Currency cell was refused.
    enum class Refusal { NotANumber, TooManyDecimals, BelowMinimum, AboveMaximum };

    explicit TGridModel(QObject *parent = nullptr);

    void setColumns(const std::vector<TGridColumn> &columns);
    const std::vector<TGridColumn> &columns() const { return FColumns; }
    const TGridColumn &column(int column) const { return FColumns[size_t(column)]; }
    // Replaces one column's settings (formats, pick list, read-only ...).
    void setColumn(int column, const TGridColumn &settings);
    // The column showing a field (case-insensitive); -1 when none does.
    int columnOf(const QString &field) const;

    void setDataSet(TData *data);
    TData *dataSet() const { return FData; }

    // A cell that a failed check points at is drawn yellow, as a refused edit field
    // is, until the next check clears it (row -1).
    void setMarkedCell(int row, int column);
    int markedRow() const { return FMarkedRow; }
    int markedColumn() const { return FMarkedColumn; }

    // A read-only grid refuses every edit, whatever its columns say.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return FReadOnly; }

    // The conventions amounts are shown with; the system's at construction.
    void setFormatLocale(const FormatLocale &locale);
    const FormatLocale &formatLocale() const { return FLocale; }

    // The characters the column's field holds (text fields); 0 when unlimited or
    // not text.
    int fieldSize(int column) const;

    // The sum of a column over every row of the data set, NULL cells counting
    // nothing. A total that left out rows not yet fetched would be wrong, so this
    // fetches the rest of the rows first: grids with sum footers show the lines of
    // one document, whose rows are few. The sum is kept until the rows change.
    double footerSum(int column);
    // The footer sum through the column's footer format; empty for columns
    // without a sum footer.
    QString footerText(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // The sums may have changed.
    void footerChanged();
    // A pick-list cell was set to the entry at pickIndex of its column's pick list.
    void pickListCloseUp(int row, int column, int pickIndex);
    // The user's edit of a cell has been written to the row (after pickListCloseUp).
    void cellEdited(int row, int column);
    // An entry of a Number or Currency cell was refused (the cell keeps its value):
    // what was entered, as text, and why.
    void numberRefused(int row, int column, const QString &entered, Refusal why);

private:
    enum class Cacheable : char { Unknown, Yes, No };

    bool active() const;
    bool editable(int column) const;
    int sourceRow(int row) const;
    QVariant cellValue(int row, int column) const;
    QString displayText(int column, const QVariant &value) const;
    QString numberFormat(const TGridColumn &column) const;
    std::optional<QVariant> fieldValueFor(int column, const QVariant &value, int role,
                                          std::optional<Refusal> &why) const;
    void resolveFields();
    void changed();

    void dataReset();
    void rowsAppended();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentMoved(int row);
    void announceTail();

    std::vector<TGridColumn> FColumns;
    std::vector<int> FFields; // data set field of each column, -1 when absent
    QPointer<TData> FData;
    std::vector<QMetaObject::Connection> FConnections;
    FormatLocale FLocale;
    bool FReadOnly = false;
    int FMarkedRow = -1;
    int FMarkedColumn = -1;
    int FRowCount = 0; // rows the views know of

    // While a change is being announced: the data set already has one row more
    // (+1) or less (-1) at FPendingRow than the views know of.
    int FPendingRow = -1;
    int FPendingDelta = 0;
    // Set from the start of an announcement until its end notification has been
    // handled: no handler of it may start another change (fetching waits).
    bool FAnnouncing = false;

    // Text blobs are read from the server on every access; the texts of the rows
    // in view are kept here.
    mutable std::vector<Cacheable> FCacheable;
    mutable QCache<quint64, QString> FTextCache;
    std::vector<std::optional<double>> FSums;
};

// The editors of a data grid's cells by column kind: a drop-down list for pick
// lists, a spin box for numbers, a checked line edit for amounts, a date editor, a
// plain-text editor for multi-line text and a length-limited line edit for text.
// Check columns are toggled in place.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TGridDelegate(TGridModel *model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    // In a multi-line cell Enter ends the edit, as in every other cell; Shift+Enter
    // and Ctrl+Enter start a new line of the text.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    TGridModel *FModel;
};

class TGridFooter;

// A data-aware grid: a table view over its own TGridModel whose current row follows
// the data set's current row both ways (choosing a row moves the data set there),
// with a footer under the columns that have sum footers.
class TDBGrid : public QTableView {
    Q_OBJECT

public:
    explicit TDBGrid(QWidget *parent = nullptr);

    TGridModel *gridModel() const { return FModel; }
    void setColumns(const std::vector<TGridColumn> &columns) { FModel->setColumns(columns); }
    void setDataSet(TData *data);
    TData *dataSet() const { return FModel->dataSet(); }
    TGridFooter *footer() const { return FFooter; }

protected:
    void updateGeometries() override;
    void commitData(QWidget *editor) override;
    // Tab and Shift+Tab go to the next or previous cell the user fills in, past the
    // cells worked out for him; in a grid with nothing to fill in, cell by cell.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // A column sized to its contents also makes room for its footer sum.
    int sizeHintForColumn(int column) const override;

private:
    friend class TGridFooter;
    void followDataSet(int row);
    void updateFooterVisibility();

    TGridModel *FModel;
    TGridFooter *FFooter = nullptr;
    QMetaObject::Connection FCurrentConnection;
    bool FFollowing = false;
};

// The footer strip of a TDBGrid: each sum shown under its column, recomputed once
// per burst of changes.
class TGridFooter : public QWidget {
    Q_OBJECT

public:
    TGridFooter(TDBGrid *grid, TGridModel *model);

    // The text shown under a column.
    QString text(int column) const;
    // Recomputes the sums now rather than on the next turn of the event loop.
    void recompute();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void schedule();

    TDBGrid *FGrid;
    TGridModel *FModel;
    QStringList FTexts;
    bool FScheduled = false;
};

} // namespace kit
