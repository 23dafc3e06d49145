/*
 * An editable combo box whose drop-down is a table of lookup rows, each holding a key text and
 * display texts, with type-ahead on the first text column. TLookupModel keeps every row but treats
 * the first FFixedRows as the header, so a view row is its grid row minus the fixed count. Column
 * 0 holds the key; the view hides it and the combo shows column 1. Nested beginUpdate/endUpdate
 * calls make one model reset, after which the combo hides the key column again and clears its
 * choice. Typing chooses the first matching row and emits keyChosen; a finished text that matches
 * no row emits newLookupRec.
 */
#include "LookupCombo.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

namespace kit {

TLookupModel::TLookupModel(QObject *parent) : QAbstractTableModel(parent) {}

// gridRow counts the fixed rows too. Cell 0 is the key and cell n is texts[n-1], so a row with two
// texts gives an empty cell 3.
QString TLookupModel::cell(int gridRow, int cell) const
{
    if (gridRow < 0 || size_t(gridRow) >= FRows.size() || cell < 0)
        return QString();
    const Row &row = FRows[size_t(gridRow)];
    if (cell == 0)
        return row.key;
    return cell <= row.texts.size() ? row.texts[cell - 1] : QString();
}

// Scans the integer keys parsed in addRow and converts back to a view row: with one heading row,
// grid row 3 is view row 2.
int TLookupModel::rowOfKey(int key) const
{
    for (size_t i = size_t(firstChoosable()); i < FKeys.size(); ++i) {
        if (FKeys[i] == key)
            return int(i) - FFixedRows;
    }
    return -1;
}

// Case-insensitive prefix match on the first display text only; an empty text matches no row.
int TLookupModel::rowStartingWith(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    for (size_t i = size_t(firstChoosable()); i < FRows.size(); ++i) {
        const QStringList &texts = FRows[i].texts;
        if (!texts.isEmpty() && texts.first().startsWith(text, Qt::CaseInsensitive))
            return int(i) - FFixedRows;
    }
    return -1;
}

void TLookupModel::beginUpdate()
{
    // Only the outermost call begins the reset, so clearRows wrapping clear gives a single reset.
    if (FUpdating++ == 0)
        beginResetModel();
}

void TLookupModel::endUpdate()
{
    // An unmatched endUpdate does nothing, so the counter never goes negative.
    if (FUpdating > 0 && --FUpdating == 0)
        endResetModel();
}

void TLookupModel::clear()
{
    beginUpdate();
    FRows.clear();
    FKeys.clear();
    FFixedRows = 0;
    endUpdate();
}

void TLookupModel::setColCount(int count)
{
    beginUpdate();
    FColCount = std::max(1, count);
    endUpdate();
}

void TLookupModel::setFixedRows(int count)
{
    beginUpdate();
    FFixedRows = std::max(0, count);
    endUpdate();
}

void TLookupModel::addRow(const QString &key, const QStringList &texts)
{
    const int gridRow = int(FRows.size());
    // During an update, rows are appended without signals because the closing reset informs the
    // views. A row that falls within the fixed rows is a header row, so it signals a header change
    // instead of an insert.
    if (FUpdating > 0 || gridRow < FFixedRows) {
        FRows.push_back(Row{key, texts});
        // A key that is not a number after trimming is stored as 0.
        FKeys.push_back(key.trimmed().toInt());
        if (FUpdating == 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        return;
    }
    const int row = gridRow - FFixedRows;
    beginInsertRows(QModelIndex(), row, row);
    FRows.push_back(Row{key, texts});
    FKeys.push_back(key.trimmed().toInt());
    endInsertRows();
}

int TLookupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FRows.size()) - firstChoosable();
}

int TLookupModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FColCount + 1;
}

QVariant TLookupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row() + FFixedRows, index.column());
    if (role == Qt::UserRole)
        return key(index.row());
    return QVariant();
}

QVariant TLookupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return FFixedRows > 0 ? cell(0, section) : QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------

TLookupCombo::TLookupCombo(QWidget *parent)
    : QComboBox(parent), FModel(new TLookupModel(this)), FView(new QTableView(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Our own search replaces the combo's completer: it matches the first shown
    // column only and chooses the row as the user types.
    setCompleter(nullptr);
    // Sizing to the contents would measure every row of a long list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);

    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setShowGrid(false);
    FView->setWordWrap(false);
    FView->verticalHeader()->hide();
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    FView->horizontalHeader()->setStretchLastSection(true);
    FView->horizontalHeader()->setHighlightSections(false);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setView(FView);
    setModel(FModel);
    setModelColumn(1);
    hideKeyColumn();

    // After a reset the key column is hidden again, the typed prefix is dropped and nothing is
    // chosen.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        hideKeyColumn();
        FTyped.clear();
        setCurrentIndex(-1);
    });
    connect(FModel, &QAbstractItemModel::headerDataChanged, this, &TLookupCombo::hideKeyColumn);
    // activated comes from user choices only, so selectKey, which sets the row in code, emits no
    // keyChosen.
    connect(this, &QComboBox::activated, this, [this](int row) {
        FTyped.clear();
        emit keyChosen(row < 0 ? -1 : FModel->key(row));
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, &TLookupCombo::onTextEdited);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &TLookupCombo::onEditingFinished);
}

void TLookupCombo::hideKeyColumn()
{
    FView->setColumnHidden(0, true);
    FView->horizontalHeader()->setVisible(FModel->fixedRows() > 0);
}

void TLookupCombo::clearRows()
{
    FModel->beginUpdate();
    FModel->clear();
    FLookup = false;
    FModel->endUpdate();
}

int TLookupCombo::selectedKey() const
{
    const int row = currentIndex();
    return row < 0 ? -1 : FModel->key(row);
}

bool TLookupCombo::selectKey(int key)
{
    FTyped.clear();
    const int row = FModel->rowOfKey(key);
    setCurrentIndex(row);
    return row >= 0;
}

void TLookupCombo::chooseRow(int row)
{
    const int before = currentIndex();
    setCurrentIndex(row);
    // Emits only when the row changes, so typing more letters that still match the same row stays
    // quiet.
    if (row != before)
        emit keyChosen(selectedKey());
}

void TLookupCombo::onTextEdited(const QString &text)
{
    FEdited = true;
    // Deleting must not bring the completion straight back.
    const bool deleting = text.size() <= FTyped.size();
    FTyped = text;
    const int row = FLookup ? FModel->rowStartingWith(text) : -1;
    chooseRow(row); // this puts the row's text (or nothing) into the edit
    QLineEdit *edit = lineEdit();
    const QString full = row >= 0 ? itemText(row) : QString();
    if (row >= 0 && !deleting) {
        edit->setText(full);
        // The negative length selects backwards: typing "ta" against "Tavern" shows "Tavern" with
        // "vern" selected and the cursor after "Ta".
        edit->setSelection(int(full.size()), int(text.size() - full.size()));
    } else {
        edit->setText(text);
    }
}

void TLookupCombo::onEditingFinished()
{
    // The edit reports the end of editing on Return and again on losing the focus.
    if (!FEdited)
        return;
    FEdited = false;
    FTyped.clear();
    const QString text = lineEdit()->text();
    const int row = currentIndex();
    // If the current row still begins with the edit's text, the edit is completed to that row's
    // full text.
    if (row >= 0 && itemText(row).startsWith(text, Qt::CaseInsensitive)) {
        lineEdit()->setText(itemText(row));
        return;
    }
    if (text.isEmpty()) {
        chooseRow(-1);
        return;
    }
    const int match = FLookup ? FModel->rowStartingWith(text) : -1;
    if (match >= 0) {
        chooseRow(match);
        return;
    }
    // Text that matches no row clears the choice but stays in the edit before newLookupRec is
    // emitted.
    chooseRow(-1);
    lineEdit()->setText(text);
    emit newLookupRec(text);
}

void TLookupCombo::showPopup()
{
    // The drop-down is as wide as its columns, which are measured on the rows in view.
    FView->resizeColumnsToContents();
    // Starts from both frame edges and the scroll bar, then adds each column except the hidden key
    // column. The popup is never narrower than the combo.
    int width = 2 * FView->frameWidth() + FView->verticalScrollBar()->sizeHint().width();
    for (int c = 1; c < FModel->columnCount(); ++c)
        width += FView->columnWidth(c);
    FView->setMinimumWidth(std::max(width, this->width()));
    QComboBox::showPopup();
}

} // namespace kit
