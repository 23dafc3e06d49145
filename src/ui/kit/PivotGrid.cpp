/*
 * Shows the pivot cube through a PivotModel in a table, with a progress bar above it while the
 * cube is built, and lets the user collapse and expand row and column members, copy the table as
 * tab-separated text and export it as CSV or an XLSX workbook. Actions and double-clicks turn a
 * cell into a Target (axis, level, node) through target, change the cube's collapsed state and
 * call refresh, which reloads the model, sizes the label columns and puts the current cell back,
 * clamped into range. beginBuild, buildProgress and endBuild are called in that order around a
 * build, and endBuild refreshes.
 */
#include "PivotGrid.h"

#include "base/FileWriteFailure.h"
#include "base/Seam.h"
#include "base/XlsxWriter.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QProgressBar>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace kit {

using Axis = PivotCube::Axis;

TPivotGrid::TPivotGrid(PivotCube &cube, QWidget *parent)
    : QWidget(parent), FCube(cube), FModel(new PivotModel(cube, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pbBuild = new QProgressBar(this);
    pbBuild->setObjectName(QStringLiteral("pbBuild"));
    pbBuild->setTextVisible(true);
    pbBuild->hide();
    layout->addWidget(pbBuild);
    gPivot = new QTableView(this);
    gPivot->setObjectName(QStringLiteral("gPivot"));
    gPivot->setModel(FModel);
    gPivot->verticalHeader()->hide();
    // Fixed rows take their height from the font plus padding, so the view does not measure each
    // row.
    gPivot->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gPivot->verticalHeader()->setDefaultSectionSize(gPivot->fontMetrics().height() + 6);
    gPivot->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gPivot->setSelectionMode(QAbstractItemView::ContiguousSelection);
    gPivot->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(gPivot, 1);

    auto action = [this](const QString &text, const QKeySequence &keys, const QString &name) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        gPivot->addAction(a);
        return a;
    };
    acExpand = action(tr("&Expand"), QKeySequence(Qt::Key_Plus), QStringLiteral("acExpand"));
    acCollapse = action(tr("&Collapse"), QKeySequence(Qt::Key_Minus), QStringLiteral("acCollapse"));
    acExpandAll = action(tr("Expand &All"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                         QStringLiteral("acExpandAll"));
    acCollapseAll = action(tr("Collapse A&ll"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                           QStringLiteral("acCollapseAll"));
    acCopy = action(tr("C&opy"), QKeySequence::Copy, QStringLiteral("acCopy"));
    acExport = action(tr("E&xport..."), QKeySequence(), QStringLiteral("acExport"));
    // Read when an action fires, so it acts on the cell current at that moment.
    auto current = [this] { return gPivot->currentIndex(); };
    connect(acExpand, &QAction::triggered, this, [=, this] { setCellCollapsed(current(), false); });
    connect(acCollapse, &QAction::triggered, this,
            [=, this] { setCellCollapsed(current(), true); });
    connect(acExpandAll, &QAction::triggered, this,
            [=, this] { setCellLevelCollapsed(current(), false); });
    connect(acCollapseAll, &QAction::triggered, this,
            [=, this] { setCellLevelCollapsed(current(), true); });
    connect(acCopy, &QAction::triggered, this, [this] { copyToClipboard(); });
    connect(acExport, &QAction::triggered, this, [this] { acExportExecute(); });
    // A value cell's double-click is left alone: columns open from their heading.
    connect(gPivot, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // Label columns are the row heading levels: a double-click there toggles the row member at
        // that level.
        if (index.column() < FModel->labelColumns())
            toggleCell(index);
    });
    connect(gPivot->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int section) {
                // The column's own entry decides the target, so row 0 stands for any row; it must
                // exist, since target refuses rows beyond the model.
                if (section >= FModel->labelColumns() && FModel->rowCount() > 0)
                    toggleCell(FModel->index(0, section));
            });
}

void TPivotGrid::refresh()
{
    const QModelIndex before = gPivot->currentIndex();
    FModel->refresh();
    // Member names are read whole. Value columns keep their width: an axis may hold
    // thousands of members, and the header measures at most a sample of rows anyway.
    for (int column = 0; column < FModel->labelColumns(); ++column)
        gPivot->resizeColumnToContents(column);
    // The old cell is clamped into the new size: (10, 5) in a model now of 4 rows and 3 columns
    // becomes (3, 2).
    if (before.isValid() && FModel->rowCount() > 0)
        gPivot->setCurrentIndex(
            FModel->index(std::min(before.row(), FModel->rowCount() - 1),
                          std::min(before.column(), FModel->columnCount() - 1)));
}

void TPivotGrid::beginBuild()
{
    // A bar of unknown length would show no words at all: this one has a length, so
    // that its text is shown.
    pbBuild->setRange(0, 1);
    pbBuild->setValue(0);
    pbBuild->setFormat(tr("Building the summary..."));
    pbBuild->show();
    // Painted at once, since the build runs on this thread.
    pbBuild->repaint();
}

void TPivotGrid::buildProgress(qint64 rows)
{
    // How many rows the query gives is known only once they are all read: the bar is
    // full at every count, and its text says how many.
    const int shown = int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
    pbBuild->setRange(0, std::max(shown, 1));
    pbBuild->setValue(shown);
    pbBuild->setFormat(tr("%1 rows read").arg(QLocale().toString(rows)));
    // The cube is built on this thread: paint now, the event loop is not running.
    pbBuild->repaint();
}

void TPivotGrid::endBuild()
{
    pbBuild->hide();
    refresh();
}

TPivotGrid::Target TPivotGrid::target(const QModelIndex &index) const
{
    // Returned unchanged when nothing can be collapsed; callers refuse it by its node or level.
    Target t;
    if (!index.isValid() || index.row() >= FModel->rowCount())
        return t;
    const int labels = FModel->labelColumns();
    PivotCube::Entry entry;
    int level;
    if (index.column() < labels) {
        t.axis = Axis::Rows;
        entry = FModel->rowEntry(index.row());
        // In a label column the level is the column itself; in a value column it is the column
        // entry's own level.
        level = index.column();
    } else {
        t.axis = Axis::Columns;
        entry = FModel->columnEntry(index.column());
        level = entry.level;
    }
    // Grand totals and label cells deeper than the row's own level have no member to act on.
    if (entry.kind == PivotCube::EntryKind::GrandTotal || level > entry.level)
        return t;
    const int last = int(FCube.dimensions(t.axis).size()) - 1;
    // The last dimension has nothing below it, so the cell acts on its parent: with three row
    // dimensions, column 2 collapses the level-1 member above it; with one dimension the level
    // becomes -1 and nothing is done.
    if (level == last)
        --level;
    if (level < 0)
        return t;
    t.level = level;
    t.node = FCube.ancestor(t.axis, entry.node, level);
    return t;
}

void TPivotGrid::setCellCollapsed(const QModelIndex &index, bool collapsed)
{
    const Target t = target(index);
    // Only positive nodes are members that can be collapsed.
    if (t.node <= 0)
        return;
    FCube.setCollapsed(t.axis, t.node, collapsed);
    refresh();
}

void TPivotGrid::setCellLevelCollapsed(const QModelIndex &index, bool collapsed)
{
    const Target t = target(index);
    if (t.level < 0)
        return;
    // Collapses or expands every member at the target's level on that axis.
    FCube.setLevelCollapsed(t.axis, t.level, collapsed);
    refresh();
}

void TPivotGrid::toggleCell(const QModelIndex &index)
{
    const Target t = target(index);
    if (t.node <= 0)
        return;
    // Flips the state of the member the cell stands for.
    FCube.setCollapsed(t.axis, t.node, !FCube.isCollapsed(t.axis, t.node));
    refresh();
}

QString TPivotGrid::csvText() const
{
    // Comma-separated fields with CR LF line ends.
    return tableText(*FModel, u',', QStringLiteral("\r\n"));
}

void TPivotGrid::exportCsv(const QString &fileName) const
{
    // QSaveFile replaces the file only on commit; a failed open, a short write or a failed commit
    // throws FileWriteFailure with the file's error text.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteFailure(fileName, file.errorString());
    const QByteArray bytes = csvText().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileWriteFailure(fileName, file.errorString());
}

void TPivotGrid::exportXlsx(const QString &fileName) const
{
    // Grid rows are written one row down, under the heading row 0.
    XlsxWriter out(fileName, QStringLiteral("Summary"));
    const int columns = FModel->columnCount();
    const int labels = FModel->labelColumns();
    const int summary = FModel->summary();
    // Count summaries are written as counts, every other summary as money.
    const bool counts = FCube.summaryKind(summary) == PivotCube::SummaryKind::Count ||
                        FCube.summaryKind(summary) == PivotCube::SummaryKind::CountAll;
    for (int c = 0; c < columns; ++c) {
        out.text(0, c, FModel->headerData(c, Qt::Horizontal).toString(), true);
        out.setColumnWidth(c, c < labels ? 30 : 14);
    }
    for (int r = 0; r < FModel->rowCount(); ++r) {
        const PivotCube::Entry &row = FModel->rowEntry(r);
        const bool rowTotal = row.kind != PivotCube::EntryKind::Member;
        for (int c = 0; c < labels; ++c)
            out.text(r + 1, c, FModel->index(r, c).data().toString(), rowTotal);
        for (int c = labels; c < columns; ++c) {
            const PivotCube::Entry &column = FModel->columnEntry(c);
            const std::optional<double> value = FCube.value(row.node, column.node, summary);
            // Cells the cube has no value for are left empty.
            if (!value)
                continue;
            // A cell is marked as a total when its row or its column is not a plain member.
            const bool total = rowTotal || column.kind != PivotCube::EntryKind::Member;
            if (counts)
                out.count(r + 1, c, *value, total);
            else
                out.money(r + 1, c, Currency::fromDouble(*value), total);
        }
    }
    out.close();
}

void TPivotGrid::acExportExecute()
{
    QString fileName = Seam::instance().saveFileName(
        tr("Export"), QString(), tr("CSV files (*.csv)|*.csv|Excel workbook (*.xlsx)|*.xlsx"));
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    // A name without a suffix is saved as CSV: report becomes report.csv.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".csv");
    try {
        // Only an xlsx suffix, in any case, writes a workbook: report.XLSX is a workbook,
        // report.txt gets CSV text.
        if (QFileInfo(fileName).suffix().compare(u"xlsx", Qt::CaseInsensitive) == 0)
            exportXlsx(fileName);
        else
            exportCsv(fileName);
    } catch (const FileWriteFailure &e) {
        // Write failures are shown to the user instead of leaving the action's slot.
        showWarning(e.message());
    }
}

void TPivotGrid::copyToClipboard() const
{
    // Tab-separated with LF line ends.
    QGuiApplication::clipboard()->setText(tableText(*FModel, u'\t', QStringLiteral("\n")));
}

} // namespace kit
