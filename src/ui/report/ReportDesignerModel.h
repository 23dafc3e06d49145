#pragma once

#include "ReportLayout.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace kit::report {

// Where a band sits: its index among the layout's bands, then, for a band of a
// sub-report, its index among that sub-report's bands.
using BandPath = std::vector<int>;

// What the user of the designer has selected: a band, or an element on a band.
struct DesignerSelection {
    BandPath band;    // empty: nothing
    int element = -1; // -1: the band itself
    bool hasBand() const { return !band.empty(); }
    bool hasElement() const { return hasBand() && element >= 0; }
    bool operator==(const DesignerSelection &) const = default;
};

// A band as the design surface shows it: in page order, the bands of a sub-report
// following the sub-report's own band one level deeper.
struct DesignerStrip {
    BandPath path;
    int depth = 0;
    QString title;
};

// The layout being designed with its selection and undo history. Every edit passes
// through here, so that the design surface, the element list, the property panel and
// the preview all follow one another.
class ReportDesignerModel : public QObject {
    Q_OBJECT

public:
    explicit ReportDesignerModel(ReportLayout layout, QObject *parent = nullptr);

    const ReportLayout &layout() const { return FLayout; }
    // True while the layout differs from the one last saved (or opened).
    bool isModified() const { return !(FLayout == FSaved); }
    void markSaved();
    // Drops the edits made since the last save.
    void revertToSaved();

    std::vector<DesignerStrip> strips() const;
    // "Title", "Group Header: V_NAME", "Sub-report: lines" ...
    static QString bandTitle(const Band &band);
    static QString kindName(ElementKind kind);
    const Band *band(const BandPath &path) const;

    const DesignerSelection &selection() const { return FSelection; }
    // A selection that names no band or element of the layout selects nothing.
    void select(const DesignerSelection &selection);
    // Selects the element of that name (letter case counts); false when there is none.
    bool selectElement(const QString &name);
    // The band of the selection (the selected one, or the one the element is on).
    const Band *selectedBand() const;
    const Element *selectedElement() const;

    // Edits of the selected element or band. Successive edits with the same non-empty
    // merge key are one step of the undo history (typing in a box, arrow-key moves).
    void editElement(const std::function<void(Element &)> &edit, const QString &mergeKey = {});
    void editBand(const std::function<void(Band &)> &edit, const QString &mergeKey = {});

    // A drag with the mouse: the changes show as it goes, and the whole drag is one
    // step of the undo history (none when it ends where it started).
    void beginDrag();
    void dragElement(const QRectF &rect);
    void dragBandHeight(double height);
    void endDrag();

    // Adds an element of that kind to the band of the selection and selects it; false
    // when no band is selected.
    bool addElement(ElementKind kind);
    // Removes the selected element and selects its band; false when none is selected.
    bool removeSelected();

    bool canUndo() const { return !FUndo.empty(); }
    bool canRedo() const { return !FRedo.empty(); }
    void undo();
    void redo();

    // Every name an element of the layout uses as its field, in the order met.
    QStringList fieldsInUse() const;

signals:
    // Something in the layout changed.
    void changed();
    // Elements were added or removed, or the layout was replaced as a whole (undo).
    void structureChanged();
    void selectionChanged();
    // What undo and redo can do has changed.
    void historyChanged();

private:
    struct Snapshot {
        ReportLayout layout;
        DesignerSelection selection;
    };

    Band *bandAt(const BandPath &path);
    DesignerSelection valid(DesignerSelection selection) const;
    Element *selectedElementForEdit();
    void remember(const QString &mergeKey);
    void restore(Snapshot snapshot);
    QString uniqueName(const QString &stem) const;
    bool hasElementNamed(const QString &name) const;

    ReportLayout FLayout;
    ReportLayout FSaved;
    DesignerSelection FSelection;
    std::vector<Snapshot> FUndo;
    std::vector<Snapshot> FRedo;
    QString FLastMergeKey;
    bool FDragging = false;
    Snapshot FDragStart;
};

} // namespace kit::report
