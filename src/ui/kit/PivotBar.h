#pragma once

#include "base/PivotCube.h"

#include <QListWidget>
#include <QWidget>

class QAction;
class QComboBox;

namespace kit {

class TPivotBar;

// One group of the pivot bar: the dimensions lying there, dragged in and out with the
// mouse, or moved with its context menu and keys.
class TPivotZone : public QListWidget {
    Q_OBJECT

public:
    TPivotZone(TPivotBar *bar, int zone);
    int zone() const { return FZone; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool fromThisBar(QDropEvent *event) const;
    TPivotBar *FBar;
    int FZone;
};

// The pivot bar: the dimensions in the groups rows, columns and inactive side by side,
// and the summary the grid shows. Moving a dimension arranges the cube again.
class TPivotBar : public QWidget {
    Q_OBJECT

public:
    enum Zone { Rows, Columns, Inactive };

    explicit TPivotBar(PivotCube &cube, QWidget *parent = nullptr);

    TPivotZone *lbRows;
    TPivotZone *lbColumns;
    TPivotZone *lbInactive;
    QComboBox *cbSummary;
    // Act on the current dimension of the focused group.
    QAction *acToRows;
    QAction *acToColumns;
    QAction *acToInactive;
    QAction *acEarlier;
    QAction *acLater;
    QAction *acDescending;

    // Fills the groups from the cube's arrangement and the summaries list.
    void reload();
    // Puts a dimension into a group at a place (-1: last) and arranges the cube.
    void moveDimension(int dimension, Zone zone, int position = -1);
    Zone zoneOf(int dimension) const;
    // The dimensions of a group, in order.
    std::vector<int> dimensions(Zone zone) const;
    int summary() const;
    void setSummary(int summary);

signals:
    void arrangementChanged();
    void summaryChanged(int summary);

private:
    TPivotZone *zoneList(Zone zone) const;
    // The current dimension of the group that has the focus (or last had it); -1 if none.
    int currentDimension(Zone *zone = nullptr) const;
    void moveCurrent(Zone zone);
    void shiftCurrent(int by);
    void fill(TPivotZone *list, const std::vector<int> &dimensions, int current);

    PivotCube &FCube;
    TPivotZone *FLastFocus = nullptr;
};

} // namespace kit
