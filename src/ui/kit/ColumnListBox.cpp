#include "ColumnListBox.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace kit {

TColumnListModel::TColumnListModel(QObject *parent) : QAbstractTableModel(parent) {}

QString TColumnListModel::part(const QString &text, int column)
{
    qsizetype from = 0;
    for (int i = 0; i < column; ++i) {
        const qsizetype semicolon = text.indexOf(u';', from);
        if (semicolon < 0)
            return QString();
        from = semicolon + 1;
    }
    const qsizetype end = text.indexOf(u';', from);
    return end < 0 ? text.mid(from) : text.mid(from, end - from);
}

void TColumnListModel::widenFor(const QString &text)
{
    // Most entries are one column: looking for a ";" is quicker than counting them.
    if (!text.contains(u';'))
        return;
    const int parts = int(text.count(u';')) + 1;
    if (parts > FParts)
        FParts = parts;
}

void TColumnListModel::clear()
{
    if (FItems.empty())
        return;
    beginResetModel();
    FItems.clear();
    FParts = std::max<int>(1, int(FCaptions.size()));
    endResetModel();
}

void TColumnListModel::setItems(std::vector<TLItemID> items)
{
    beginResetModel();
    FItems = std::move(items);
    FParts = std::max<int>(1, int(FCaptions.size()));
    for (const TLItemID &item : FItems)
        widenFor(item.Text);
    if (FSorted)
        sortItems();
    endResetModel();
}

void TColumnListModel::append(const TLItemID &item)
{
    int row = int(FItems.size());
    if (FSorted) {
        const auto at = std::upper_bound(FItems.begin(), FItems.end(), item,
                                         [](const TLItemID &a, const TLItemID &b) {
                                             return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
                                         });
        row = int(at - FItems.begin());
    }
    const int parts = int(item.Text.count(u';')) + 1;
    if (parts > FParts) {
        beginInsertColumns(QModelIndex(), FParts, parts - 1);
        FParts = parts;
        endInsertColumns();
    }
    beginInsertRows(QModelIndex(), row, row);
    FItems.insert(FItems.begin() + row, item);
    endInsertRows();
}

void TColumnListModel::sortItems()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](const TLItemID &a, const TLItemID &b) {
        return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
    });
}

void TColumnListModel::setSorted(bool sorted)
{
    if (FSorted == sorted)
        return;
    FSorted = sorted;
    if (sorted && !FItems.empty()) {
        beginResetModel();
        sortItems();
        endResetModel();
    }
}

void TColumnListModel::setCaptions(const QStringList &captions)
{
    beginResetModel();
    FCaptions = captions;
    FParts = std::max<int>(1, int(FCaptions.size()));
    for (const TLItemID &item : FItems)
        widenFor(item.Text);
    endResetModel();
}

int TColumnListModel::rowOfKey(int key) const
{
    const auto at = std::find_if(FItems.begin(), FItems.end(),
                                 [key](const TLItemID &item) { return item.Key == key; });
    return at == FItems.end() ? -1 : int(at - FItems.begin());
}

int TColumnListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FItems.size());
}

int TColumnListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FParts;
}

QVariant TColumnListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return QVariant();
    const TLItemID &item = FItems[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return part(item.Text, index.column());
    case Qt::UserRole:
        return item.Key;
    default:
        return QVariant();
    }
}

QVariant TColumnListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section < FCaptions.size() ? FCaptions[section] : QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------

TColumnListBox::TColumnListBox(QWidget *parent)
    : QTableView(parent), FModel(new TColumnListModel(this))
{
    setModel(FModel);
    // Rows of one fixed height and no per-row header: the view then lays out
    // 200,000 entries without asking any of them for its size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list box holds one choice, not cells to walk: Tab goes on to the fields beside
    // it (a table view would step through the entries, wrapping round for ever).
    setTabKeyNavigation(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHidden(true);
    // A mouse press makes the entry current first and selects it after; keys and the
    // program select first. Whoever is told must find the entry selected, so both
    // steps are watched and the entry is told once it is current and selected.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TColumnListBox::announceChosen);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TColumnListBox::announceChosen);
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        fitColumns();
        FAnnounced = QPersistentModelIndex();
        emit currentKeyChanged(-1);
    });
}

void TColumnListBox::fitColumns()
{
    // The header measures only the entries in view (its resize precision), so this
    // stays cheap for long lists.
    for (int c = 0; c + 1 < FModel->columnCount(); ++c)
        resizeColumnToContents(c);
}

void TColumnListBox::clear()
{
    FModel->clear();
}

void TColumnListBox::addItem(const QString &text, int key)
{
    FModel->append(TLItemID{key, text});
}

void TColumnListBox::setItems(std::vector<TLItemID> items)
{
    FModel->setItems(std::move(items));
}

void TColumnListBox::setCaptions(const QStringList &captions)
{
    FModel->setCaptions(captions);
    horizontalHeader()->setHidden(captions.isEmpty());
}

int TColumnListBox::itemIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex())
               ? current.row()
               : -1;
}

void TColumnListBox::setItemIndex(int row)
{
    if (row < 0 || row >= FModel->count()) {
        selectionModel()->clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = FModel->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    if (row == 0) {
        // The first entry shows at the start of both scroll bars: no need to lay out
        // the rows just filled before they are painted.
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        return;
    }
    scrollTo(index);
}

int TColumnListBox::selectedKey() const
{
    const int row = itemIndex();
    return row < 0 ? -1 : FModel->item(row).Key;
}

bool TColumnListBox::selectKey(int key)
{
    const int row = FModel->rowOfKey(key);
    setItemIndex(row);
    return row >= 0;
}

QItemSelectionModel::SelectionFlags TColumnListBox::selectionCommand(const QModelIndex &index,
                                                                     const QEvent *event) const
{
    // The entry chosen is the one the screen shows: Ctrl with a click or Space would
    // leave it shown but no longer selected.
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (index.isValid() && (command & QItemSelectionModel::Deselect))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void TColumnListBox::announceChosen()
{
    const QModelIndex current = currentIndex();
    const int row = itemIndex();
    // Current but not yet selected: half way through a mouse press.
    if (row < 0 && current.isValid())
        return;
    const QModelIndex chosen = row < 0 ? QModelIndex() : FModel->index(row, 0);
    if (chosen == QModelIndex(FAnnounced))
        return;
    // Noted before telling: a listener that moves the selection back is told again.
    FAnnounced = chosen;
    emit currentKeyChanged(row < 0 ? -1 : FModel->item(row).Key);
}

} // namespace kit
