/*
 * Holds the layout being designed, the copy last saved, the current selection and two stacks of
 * whole-layout snapshots for undo and redo. Edits made through editElement, editBand, addElement,
 * removeSelected and revertToSaved call remember to snapshot the layout before changing it. A
 * mouse drag writes straight into the layout between beginDrag and endDrag, and endDrag pushes the
 * single snapshot taken at its start. Bands are addressed by index paths that bandAt follows
 * through nested band lists, and valid checks each selection against the current layout. Views
 * follow the model through changed, structureChanged, selectionChanged and historyChanged.
 */
#include "ReportDesignerModel.h"

#include <algorithm>
#include <cmath>

namespace kit::report {

namespace {

// Enough steps back for any sitting; each is one copy of a small layout.
constexpr size_t UndoLimit = 500;

// Walks the bands depth-first and emits each band before its sub-bands, descending only into
// sub-report bands. For example, [Title, SubReport{Header, Detail}] gives the paths [0], [1],
// [1,0] and [1,1] at depths 0, 0, 1 and 1.
void collectStrips(const std::vector<Band> &bands, const BandPath &prefix, int depth,
                   std::vector<DesignerStrip> &out)
{
    for (int i = 0; i < int(bands.size()); ++i) {
        BandPath path = prefix;
        path.push_back(i);
        out.push_back({path, depth, ReportDesignerModel::bandTitle(bands[size_t(i)])});
        if (bands[size_t(i)].kind == BandKind::SubReport)
            collectStrips(bands[size_t(i)].bands, path, depth + 1, out);
    }
}

// Unlike collectStrips, this visits the nested bands of every band kind, not only sub-reports, and
// calls f on their elements as well.
template <typename F> void forEachElement(const std::vector<Band> &bands, F &&f)
{
    for (const Band &b : bands) {
        for (const Element &e : b.elements)
            f(e);
        forEachElement(b.bands, f);
    }
}

// Compares only the top-left corners, with a 0.05 tolerance on each axis; width and height do not
// count.
bool sameCorner(const QRectF &a, const QRectF &b)
{
    return std::abs(a.x() - b.x()) < 0.05 && std::abs(a.y() - b.y()) < 0.05;
}

} // namespace

// FSaved starts as a copy of the layout, so isModified is false straight after construction.
ReportDesignerModel::ReportDesignerModel(ReportLayout layout, QObject *parent)
    : QObject(parent), FLayout(std::move(layout)), FSaved(FLayout)
{}

void ReportDesignerModel::markSaved()
{
    FSaved = FLayout;
}

void ReportDesignerModel::revertToSaved()
{
    if (!isModified())
        return;
    // The current state is pushed as its own undo step with no merge key, so a revert can itself
    // be undone. The current selection is kept, and restore checks it against the saved layout.
    remember(QString());
    restore({FSaved, FSelection});
}

std::vector<DesignerStrip> ReportDesignerModel::strips() const
{
    std::vector<DesignerStrip> out;
    collectStrips(FLayout.bands, {}, 0, out);
    return out;
}

QString ReportDesignerModel::bandTitle(const Band &band)
{
    // Appends the group field only when one is set, e.g. "Group Header: V_NAME"; without a field
    // the result is the bare kind name.
    auto withField = [&band](const QString &kind) {
        return band.groupField.isEmpty() ? kind : kind + QStringLiteral(": ") + band.groupField;
    };
    switch (band.kind) {
    case BandKind::Title:
        return tr("Title");
    case BandKind::PageHeader:
        return tr("Page Header");
    case BandKind::GroupHeader:
        return withField(tr("Group Header"));
    case BandKind::Detail:
        return tr("Detail");
    case BandKind::SubReport:
        return tr("Sub-report: %1").arg(band.data);
    case BandKind::GroupFooter:
        return withField(tr("Group Footer"));
    case BandKind::Summary:
        return tr("Summary");
    case BandKind::PageFooter:
        return tr("Page Footer");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

QString ReportDesignerModel::kindName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Label:
        return tr("Label");
    case ElementKind::Field:
        return tr("Field");
    case ElementKind::System:
        return tr("System value");
    case ElementKind::Line:
        return tr("Line");
    case ElementKind::Rectangle:
        return tr("Rectangle");
    }
    return QString();
}

const Band *ReportDesignerModel::band(const BandPath &path) const
{
    // Reuses the non-const walker; bandAt only reads the layout.
    return const_cast<ReportDesignerModel *>(this)->bandAt(path);
}

// Each index picks a band at the current level, then the walk descends into that band's bands.
// Path [1,0] gives bands[1].bands[0]. An empty path, or any index out of range at any level, gives
// nullptr.
Band *ReportDesignerModel::bandAt(const BandPath &path)
{
    std::vector<Band> *bands = &FLayout.bands;
    Band *found = nullptr;
    for (int index : path) {
        if (index < 0 || index >= int(bands->size()))
            return nullptr;
        found = &(*bands)[size_t(index)];
        bands = &found->bands;
    }
    return found;
}

// When the band path does not resolve, the result is the empty selection. When the element index
// is out of range, only the band stays selected: {[0], 7} on a band with 3 elements becomes {[0],
// -1}.
DesignerSelection ReportDesignerModel::valid(DesignerSelection s) const
{
    const Band *b = band(s.band);
    if (!b)
        return {};
    if (s.element >= int(b->elements.size()) || s.element < -1)
        s.element = -1;
    return s;
}

void ReportDesignerModel::select(const DesignerSelection &selection)
{
    const DesignerSelection s = valid(selection);
    if (s == FSelection)
        return;
    FSelection = s;
    // Changing the selection ends any merge, so an edit on the new selection with the same key
    // still starts a fresh undo step.
    FLastMergeKey.clear();
    emit selectionChanged();
}

// Searches in strip order, so the first match in page order wins. band() cannot be null here
// because every path comes from the current layout.
bool ReportDesignerModel::selectElement(const QString &name)
{
    for (const DesignerStrip &strip : strips()) {
        const Band *b = band(strip.path);
        for (int i = 0; i < int(b->elements.size()); ++i) {
            if (b->elements[size_t(i)].name == name) {
                select({strip.path, i});
                return true;
            }
        }
    }
    return false;
}

const Band *ReportDesignerModel::selectedBand() const
{
    return band(FSelection.band);
}

const Element *ReportDesignerModel::selectedElement() const
{
    return const_cast<ReportDesignerModel *>(this)->selectedElementForEdit();
}

Element *ReportDesignerModel::selectedElementForEdit()
{
    Band *b = bandAt(FSelection.band);
    if (!b || FSelection.element < 0 || FSelection.element >= int(b->elements.size()))
        return nullptr;
    return &b->elements[size_t(FSelection.element)];
}

void ReportDesignerModel::remember(const QString &mergeKey)
{
    // A snapshot is pushed only when the key is empty or differs from the previous one. Typing
    // "abc" with key "text" pushes one snapshot, taken before the "a", so one undo removes all
    // three letters. Past 500 snapshots the oldest is dropped.
    if (mergeKey.isEmpty() || mergeKey != FLastMergeKey) {
        FUndo.push_back({FLayout, FSelection});
        if (FUndo.size() > UndoLimit)
            FUndo.erase(FUndo.begin());
    }
    // Any new edit, merged or not, discards the redo steps.
    FRedo.clear();
    FLastMergeKey = mergeKey;
    emit historyChanged();
}

void ReportDesignerModel::restore(Snapshot snapshot)
{
    FLayout = std::move(snapshot.layout);
    // The snapshot's selection is checked against the layout being restored.
    FSelection = valid(snapshot.selection);
    FLastMergeKey.clear();
    emit structureChanged();
    emit changed();
    emit selectionChanged();
}

void ReportDesignerModel::editElement(const std::function<void(Element &)> &edit,
                                      const QString &mergeKey)
{
    Element *e = selectedElementForEdit();
    if (!e)
        return;
    // The edit runs on a copy, so an edit that changes nothing leaves both the layout and the
    // history untouched.
    Element edited = *e;
    edit(edited);
    if (edited == *e)
        return;
    // The snapshot is taken before the edited element is written back, so undo returns to the
    // element as it was before this edit.
    remember(mergeKey);
    *selectedElementForEdit() = std::move(edited);
    emit changed();
}

void ReportDesignerModel::editBand(const std::function<void(Band &)> &edit, const QString &mergeKey)
{
    Band *b = bandAt(FSelection.band);
    if (!b)
        return;
    Band edited = *b;
    edit(edited);
    if (edited == *b)
        return;
    remember(mergeKey);
    *bandAt(FSelection.band) = std::move(edited);
    emit changed();
}

void ReportDesignerModel::beginDrag()
{
    FDragging = true;
    // Only this snapshot is kept while dragging. dragElement and dragBandHeight change the layout
    // without calling remember.
    FDragStart = {FLayout, FSelection};
}

void ReportDesignerModel::dragElement(const QRectF &rect)
{
    Element *e = selectedElementForEdit();
    // Moves that arrive outside a beginDrag/endDrag pair, or that change nothing, are ignored.
    if (!FDragging || !e || e->rect == rect)
        return;
    e->rect = rect;
    emit changed();
}

void ReportDesignerModel::dragBandHeight(double height)
{
    Band *b = bandAt(FSelection.band);
    if (!FDragging || !b || b->height == height)
        return;
    b->height = height;
    emit changed();
}

void ReportDesignerModel::endDrag()
{
    if (!FDragging)
        return;
    FDragging = false;
    // A drag that ends on the same layout it started from adds no undo step.
    if (FLayout == FDragStart.layout)
        return;
    // The pre-drag state is the undo step, so one undo reverses the whole drag. The same 500-step
    // cap applies.
    FUndo.push_back(std::move(FDragStart));
    if (FUndo.size() > UndoLimit)
        FUndo.erase(FUndo.begin());
    FRedo.clear();
    FLastMergeKey.clear();
    FDragStart = {};
    emit historyChanged();
}

bool ReportDesignerModel::hasElementNamed(const QString &name) const
{
    bool found = false;
    // Visits every element without stopping early. The comparison is case-sensitive.
    forEachElement(FLayout.bands, [&](const Element &e) { found = found || e.name == name; });
    return found;
}

QString ReportDesignerModel::uniqueName(const QString &stem) const
{
    // Counts up from 1 and returns the first free name. With Label1 and Label2 taken it gives
    // Label3; with only Label2 taken it gives Label1.
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!hasElementNamed(name))
            return name;
    }
}

bool ReportDesignerModel::addElement(ElementKind kind)
{
    Band *b = bandAt(FSelection.band);
    if (!b)
        return false;
    Element e;
    e.kind = kind;
    switch (kind) {
    case ElementKind::Label:
        e.name = uniqueName(QStringLiteral("Label"));
        e.text = tr("Label");
        e.rect = QRectF(0, 0, 30, 5);
        break;
    case ElementKind::Field:
        e.name = uniqueName(QStringLiteral("Field"));
        e.rect = QRectF(0, 0, 30, 5);
        break;
    case ElementKind::System:
        e.name = uniqueName(QStringLiteral("System"));
        e.rect = QRectF(0, 0, 30, 5);
        break;
    case ElementKind::Line:
        e.name = uniqueName(QStringLiteral("Line"));
        e.rect = QRectF(0, 0, 50, 0);
        break;
    case ElementKind::Rectangle:
        e.name = uniqueName(QStringLiteral("Rectangle"));
        e.rect = QRectF(0, 0, 30, 10);
        break;
    }
    // A new element steps aside from those already at its corner, so that each one
    // added stays visible and can be picked.
    const double width = std::max(FLayout.page.bodyWidth(), e.rect.width());
    // On each try, an element whose corner is already taken moves 5 to the right, or wraps to x =
    // 0 one row (5) lower when the next step would pass the width. With a body 180 wide and a
    // label 30 wide, x runs 0, 5, …, 150 before wrapping to (0, 5). After 200 tries the element
    // keeps its last position.
    for (int tries = 0; tries < 200; ++tries) {
        const bool taken =
            std::any_of(b->elements.begin(), b->elements.end(),
                        [&e](const Element &o) { return sameCorner(o.rect, e.rect); });
        if (!taken)
            break;
        if (e.rect.right() + 5 <= width)
            e.rect.translate(5, 0);
        else
            e.rect.moveTo(0, e.rect.y() + 5);
    }
    // The snapshot is taken before the element is appended, so undo removes it.
    remember(QString());
    b = bandAt(FSelection.band);
    b->elements.push_back(std::move(e));
    // The new element is the last one on its band.
    const DesignerSelection added{FSelection.band, int(b->elements.size()) - 1};
    emit structureChanged();
    emit changed();
    select(added);
    return true;
}

bool ReportDesignerModel::removeSelected()
{
    if (!selectedElement())
        return false;
    remember(QString());
    Band *b = bandAt(FSelection.band);
    // The index is in range because selectedElement() returned non-null.
    b->elements.erase(b->elements.begin() + FSelection.element);
    const DesignerSelection bandOnly{FSelection.band, -1};
    // Clearing the selection first means select always sees a change and emits selectionChanged.
    FSelection = {};
    emit structureChanged();
    emit changed();
    select(bandOnly);
    return true;
}

void ReportDesignerModel::undo()
{
    if (FUndo.empty())
        return;
    Snapshot s = std::move(FUndo.back());
    FUndo.pop_back();
    // The state being left goes onto the redo stack, so redo can return to it.
    FRedo.push_back({FLayout, FSelection});
    restore(std::move(s));
    // restore already emits the layout and selection signals; historyChanged is added here because
    // both stacks changed.
    emit historyChanged();
}

void ReportDesignerModel::redo()
{
    if (FRedo.empty())
        return;
    Snapshot s = std::move(FRedo.back());
    FRedo.pop_back();
    FUndo.push_back({FLayout, FSelection});
    restore(std::move(s));
    emit historyChanged();
}

QStringList ReportDesignerModel::fieldsInUse() const
{
    QStringList fields;
    forEachElement(FLayout.bands, [&fields](const Element &e) {
        // Duplicates are compared case-insensitively, and the first spelling met is kept: "Name"
        // followed by "NAME" gives ["Name"].
        if (!e.field.isEmpty() && !fields.contains(e.field, Qt::CaseInsensitive))
            fields << e.field;
    });
    return fields;
}

} // namespace kit::report
