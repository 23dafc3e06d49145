/*
 * Shows the cube's row, column and inactive dimensions as three drag-and-drop lists beside a
 * summary chooser, and writes each move back to the cube. A drop in a zone is taken as a copy and
 * posts a queued call to TPivotBar::moveDimension, which rebuilds the row and column groups, calls
 * the cube's arrange, refills all three lists with the moved dimension current and emits
 * arrangementChanged. The keyboard actions, shared by the three lists, act on the current
 * dimension of the focused list, or else of the list recorded in FLastFocus. reload refills
 * everything from the cube and keeps the chosen summary index while it is still in range.
 */
#include "PivotBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kit {

namespace {

// Each item carries its dimension's index under this role; the item text is only the dimension's
// name.
constexpr int kDimensionRole = Qt::UserRole;

} // namespace

// zone is a TPivotBar::Zone value; moveDimension uses it to pick the group a drop goes into.
TPivotZone::TPivotZone(TPivotBar *bar, int zone) : QListWidget(bar), FBar(bar), FZone(zone)
{
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for about two lines of wrapped items plus a margin.
    setMaximumHeight(fontMetrics().height() * 2 + 12);
    // The actions the bar adds to each list make up its context menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The drop reads the dragged dimension from the source's current item, so a drag is taken only
// from a zone of this same bar that has a current item; drags from other widgets or other bars are
// refused.
bool TPivotZone::fromThisBar(QDropEvent *event) const
{
    auto *source = qobject_cast<TPivotZone *>(event->source());
    return source && source->FBar == FBar && source->currentItem();
}

void TPivotZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (fromThisBar(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPivotZone::dragMoveEvent(QDragMoveEvent *event)
{
    if (fromThisBar(event))
        QListWidget::dragMoveEvent(event);
    else
        event->ignore();
}

void TPivotZone::dropEvent(QDropEvent *event)
{
    if (!fromThisBar(event)) {
        event->ignore();
        return;
    }
    auto *source = qobject_cast<TPivotZone *>(event->source());
    const int dimension = source->currentItem()->data(kDimensionRole).toInt();
    // Without an item under the cursor the dimension goes last; over an item it goes at that
    // item's row, or one after it when the indicator is below: a drop below row 2 gives position
    // 3.
    int position = count();
    if (QListWidgetItem *target = itemAt(event->position().toPoint())) {
        position = row(target);
        if (dropIndicatorPosition() == QAbstractItemView::BelowItem)
            ++position;
    }
    // moveDimension removes the dimension before inserting it, so within one list a place after
    // its old row shifts down by one: row 0 dropped above row 3 gives 3, then 2, which after the
    // removal is just before the item that was at row 3.
    if (source == this && row(source->currentItem()) < position)
        --position;
    // The bar fills the groups afresh, which the drag must not see while it ends: the
    // drop is taken as a copy (the source keeps its items) and the move comes after.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const auto zone = TPivotBar::Zone(FZone);
    // Queued, so moveDimension clears and refills the lists only after this drop handling has
    // returned.
    QMetaObject::invokeMethod(
        FBar,
        [bar = FBar, dimension, zone, position] { bar->moveDimension(dimension, zone, position); },
        Qt::QueuedConnection);
}

TPivotBar::TPivotBar(PivotCube &cube, QWidget *parent) : QWidget(parent), FCube(cube)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Builds one captioned list; the label's buddy lets its mnemonic move the focus into the list.
    auto group = [this, layout](const QString &caption, Zone zone, const QString &name) {
        auto *box = new QVBoxLayout;
        auto *list = new TPivotZone(this, zone);
        list->setObjectName(name);
        auto *label = new QLabel(caption, this);
        label->setBuddy(list);
        box->addWidget(label);
        box->addWidget(list);
        layout->addLayout(box, 1);
        // Recording the list whose current item changed lets keyboard actions still find a
        // dimension when no list has the focus.
        connect(list, &QListWidget::currentItemChanged, this, [this, list] { FLastFocus = list; });
        return list;
    };
    lbRows = group(tr("&Rows"), Rows, QStringLiteral("lbRows"));
    lbColumns = group(tr("C&olumns"), Columns, QStringLiteral("lbColumns"));
    lbInactive = group(tr("&Inactive"), Inactive, QStringLiteral("lbInactive"));

    auto *summaryBox = new QVBoxLayout;
    cbSummary = new QComboBox(this);
    cbSummary->setObjectName(QStringLiteral("cbSummary"));
    auto *summaryLabel = new QLabel(tr("&Summary"), this);
    summaryLabel->setBuddy(cbSummary);
    summaryBox->addWidget(summaryLabel);
    summaryBox->addWidget(cbSummary);
    summaryBox->addStretch();
    layout->addLayout(summaryBox);
    // Only real indexes are passed on; an emptied combo reports -1.
    connect(cbSummary, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            emit summaryChanged(index);
    });

    // Each action is added to all three lists with a widget-with-children context, so its shortcut
    // works only while the focus is in one of them and it shows in every list's context menu.
    auto action = [this](const QString &text, const QKeySequence &keys, const QString &name) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        for (TPivotZone *list : {lbRows, lbColumns, lbInactive})
            list->addAction(a);
        return a;
    };
    acToRows = action(tr("Move to &Rows"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                      QStringLiteral("acToRows"));
    acToColumns = action(tr("Move to &Columns"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                         QStringLiteral("acToColumns"));
    acToInactive = action(tr("Make &Inactive"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
                          QStringLiteral("acToInactive"));
    acEarlier = action(tr("Move &Earlier"), QKeySequence(Qt::CTRL | Qt::Key_Up),
                       QStringLiteral("acEarlier"));
    acLater =
        action(tr("Move &Later"), QKeySequence(Qt::CTRL | Qt::Key_Down), QStringLiteral("acLater"));
    acDescending = action(tr("Sort &Descending"), QKeySequence(), QStringLiteral("acDescending"));
    acDescending->setCheckable(true);
    connect(acToRows, &QAction::triggered, this, [this] { moveCurrent(Rows); });
    connect(acToColumns, &QAction::triggered, this, [this] { moveCurrent(Columns); });
    connect(acToInactive, &QAction::triggered, this, [this] { moveCurrent(Inactive); });
    connect(acEarlier, &QAction::triggered, this, [this] { shiftCurrent(-1); });
    connect(acLater, &QAction::triggered, this, [this] { shiftCurrent(1); });
    // The triggered state is the new check state; with no current dimension the cube is left as it
    // is.
    connect(acDescending, &QAction::triggered, this, [this](bool descending) {
        const int dimension = currentDimension();
        if (dimension < 0)
            return;
        FCube.setDescending(dimension, descending);
        emit arrangementChanged();
    });
    // Keeps the check mark in step with the dimension that becomes current in any list.
    for (TPivotZone *list : {lbRows, lbColumns, lbInactive})
        connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
            if (item)
                acDescending->setChecked(FCube.descending(item->data(kDimensionRole).toInt()));
        });
    reload();
}

TPivotZone *TPivotBar::zoneList(Zone zone) const
{
    // Any value other than Rows and Columns gives the inactive list.
    return zone == Rows ? lbRows : zone == Columns ? lbColumns : lbInactive;
}

void TPivotBar::fill(TPivotZone *list, const std::vector<int> &dimensions, int current)
{
    // Blocked so clearing and refilling fire none of the currentItemChanged handlers; the list
    // holding current records itself in FLastFocus here instead. A current of -1 matches no item.
    const QSignalBlocker block(list);
    list->clear();
    for (int d : dimensions) {
        auto *item = new QListWidgetItem(FCube.dimensionName(d), list);
        item->setData(kDimensionRole, d);
        if (d == current) {
            list->setCurrentItem(item);
            FLastFocus = list;
        }
    }
}

void TPivotBar::reload()
{
    // Inactive dimensions are all those in neither the row nor the column group, in index order.
    std::vector<int> inactive;
    for (int d = 0; d < FCube.dimensionCount(); ++d)
        if (zoneOf(d) == Inactive)
            inactive.push_back(d);
    // Read before the lists are cleared, so the same dimension stays current after the refill.
    const int current = currentDimension();
    fill(lbRows, FCube.rowDimensions(), current);
    fill(lbColumns, FCube.columnDimensions(), current);
    fill(lbInactive, inactive, current);
    const QSignalBlocker block(cbSummary);
    // The summary index is kept when it is still in range; an empty combo (-1) starts at 0.
    const int summary = std::max(0, cbSummary->currentIndex());
    cbSummary->clear();
    for (int s = 0; s < FCube.summaryCount(); ++s)
        cbSummary->addItem(FCube.summaryName(s));
    if (summary < cbSummary->count())
        cbSummary->setCurrentIndex(summary);
}

TPivotBar::Zone TPivotBar::zoneOf(int dimension) const
{
    // A dimension found in neither cube group counts as inactive.
    for (int d : FCube.rowDimensions())
        if (d == dimension)
            return Rows;
    for (int d : FCube.columnDimensions())
        if (d == dimension)
            return Columns;
    return Inactive;
}

std::vector<int> TPivotBar::dimensions(Zone zone) const
{
    std::vector<int> result;
    const TPivotZone *list = zoneList(zone);
    for (int i = 0; i < list->count(); ++i)
        result.push_back(list->item(i)->data(kDimensionRole).toInt());
    return result;
}

void TPivotBar::moveDimension(int dimension, Zone zone, int position)
{
    // Indexes outside the cube's dimensions are ignored.
    if (dimension < 0 || dimension >= FCube.dimensionCount())
        return;
    // The third group stays empty: the cube is arranged from rows and columns only, and the
    // inactive list is rebuilt from the list as shown.
    std::vector<int> groups[3] = {FCube.rowDimensions(), FCube.columnDimensions(), {}};
    for (std::vector<int> &group : groups)
        std::erase(group, dimension);
    std::vector<int> &target = groups[zone];
    // A position out of range means last: with a target of {4, 7}, -1 becomes 2 and gives {4, 7,
    // dimension}.
    if (position < 0 || position > int(target.size()))
        position = int(target.size());
    target.insert(target.begin() + position, dimension);
    FCube.arrange(groups[Rows], groups[Columns]);
    // Inactive dimensions keep the order they were left in.
    std::vector<int> inactive = dimensions(Inactive);
    std::erase(inactive, dimension);
    if (zone == Inactive)
        inactive.insert(inactive.begin() + std::min<size_t>(size_t(position), inactive.size()),
                        dimension);
    fill(lbRows, groups[Rows], dimension);
    fill(lbColumns, groups[Columns], dimension);
    fill(lbInactive, inactive, dimension);
    // Following keyboard actions act on the moved dimension in its new list.
    FLastFocus = zoneList(zone);
    // Keyboard users go on with the dimension they moved.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        FLastFocus->setFocus();
    emit arrangementChanged();
}

// The focused list wins over FLastFocus; zone is written only when a dimension is found, which is
// the only case in which callers read it.
int TPivotBar::currentDimension(Zone *zone) const
{
    TPivotZone *list = nullptr;
    for (TPivotZone *candidate : {lbRows, lbColumns, lbInactive})
        if (candidate->hasFocus())
            list = candidate;
    if (!list)
        list = FLastFocus;
    if (!list || !list->currentItem())
        return -1;
    if (zone)
        *zone = Zone(list->zone());
    return list->currentItem()->data(kDimensionRole).toInt();
}

void TPivotBar::moveCurrent(Zone zone)
{
    Zone from;
    const int dimension = currentDimension(&from);
    // Moving a dimension to the group it already lies in does nothing.
    if (dimension >= 0 && from != zone)
        moveDimension(dimension, zone);
}

void TPivotBar::shiftCurrent(int by)
{
    Zone zone;
    const int dimension = currentDimension(&zone);
    if (dimension < 0)
        return;
    TPivotZone *list = zoneList(zone);
    // by is -1 for earlier and 1 for later; at either end the move is skipped: in the rows group,
    // row 0 moved earlier gives -1, and row 1 moved later gives 2, where it lands after the
    // removal.
    const int position = list->row(list->currentItem()) + by;
    if (position >= 0 && position < list->count())
        moveDimension(dimension, zone, position);
}

int TPivotBar::summary() const
{
    return cbSummary->currentIndex();
}

void TPivotBar::setSummary(int summary)
{
    // A changed, non-negative index also emits summaryChanged through the combo's connection.
    cbSummary->setCurrentIndex(summary);
}

} // namespace kit
