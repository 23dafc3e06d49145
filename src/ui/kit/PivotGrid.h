#pragma once

#include "PivotModel.h"

#include <QWidget>

class QAction;
class QProgressBar;
class QTableView;

namespace kit {

// The cross-tab grid of a pivot cube: members with their subtotals and the grand
// totals, members expanded and collapsed (double-click, the context menu or + and -),
// a progress indicator while the cube is built, and the shown cross-tab exported to a
// CSV file or copied to the clipboard.
class TPivotGrid : public QWidget {
    Q_OBJECT

public:
    explicit TPivotGrid(PivotCube &cube, QWidget *parent = nullptr);

    QTableView *gPivot;
    QProgressBar *pbBuild;
    QAction *acExpand;
    QAction *acCollapse;
    QAction *acExpandAll;
    QAction *acCollapseAll;
    QAction *acCopy;
    QAction *acExport;

    PivotModel *model() const { return FModel; }
    void refresh();

    // While the cube is built: the indicator shows the rows read so far.
    void beginBuild();
    void buildProgress(qint64 rows);
    void endBuild();

    // The member a cell stands for, collapsed or expanded: a row label cell's member on
    // the row axis, a value cell's column member on the column axis; a member of an
    // axis's last dimension stands for the member above it.
    void setCellCollapsed(const QModelIndex &index, bool collapsed);
    // Every member of the cell's dimension at once.
    void setCellLevelCollapsed(const QModelIndex &index, bool collapsed);
    void toggleCell(const QModelIndex &index);

    // The cross-tab as shown, as CSV (RFC 4180, UTF-8, lines ending CR LF).
    QString csvText() const;
    // Raises FileWriteFailure when the file cannot be written.
    void exportCsv(const QString &fileName) const;
    // The cross-tab as shown, as an .xlsx workbook: labels as texts, sums and averages
    // as numbers in the money format, counts as whole numbers, totals in bold. Raises
    // FileWriteFailure when the file cannot be written.
    void exportXlsx(const QString &fileName) const;
    // Asks for a file and exports as CSV or, for a name ending .xlsx, as a workbook; a
    // file that cannot be written is a warning.
    void acExportExecute();
    // Tab-separated, as spreadsheets take it from the clipboard.
    void copyToClipboard() const;

private:
    struct Target {
        PivotCube::Axis axis = PivotCube::Axis::Rows;
        int node = -1;
        int level = -1;
    };
    Target target(const QModelIndex &index) const;

    PivotCube &FCube;
    PivotModel *FModel;
};

} // namespace kit
