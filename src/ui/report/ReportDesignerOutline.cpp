/*
 * Shows the model's bands as bold tree entries, with their elements as children and the bands of a
 * sub-report nested under it. Each entry stores its band path and element index in data roles, and
 * selectionOf turns an entry back into a model selection. The tree is rebuilt on structureChanged,
 * has its kind column refreshed on changed and moves its current entry on selectionChanged. When
 * the user picks an entry, the model's selection is set. Signal blockers stop the tree's own
 * updates from coming back as picks.
 */
#include "ReportDesignerOutline.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace kit::report {

namespace {

// Both roles live on column 0. An ElementRole of -1 marks a band entry.
constexpr int PathRole = Qt::UserRole;
constexpr int ElementRole = Qt::UserRole + 1;

// The path is stored as a QVariantList so it fits in an item's data role.
QVariantList toVariant(const BandPath &path)
{
    QVariantList list;
    for (int i : path)
        list << i;
    return list;
}

} // namespace

ReportDesignerOutline::ReportDesignerOutline(ReportDesignerModel &model, QWidget *parent)
    : QTreeWidget(parent), FModel(model)
{
    setColumnCount(2);
    setHeaderLabels({tr("Element"), tr("Kind")});
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(&FModel, &ReportDesignerModel::structureChanged, this, &ReportDesignerOutline::rebuild);
    connect(&FModel, &ReportDesignerModel::changed, this, &ReportDesignerOutline::showKinds);
    connect(&FModel, &ReportDesignerModel::selectionChanged, this,
            &ReportDesignerOutline::showSelection);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { pick(item); });
    rebuild();
}

void ReportDesignerOutline::rebuild()
{
    // Without the blocker, clearing and refilling the tree would emit currentItemChanged and push
    // a stray selection into the model.
    const QSignalBlocker block(this);
    clear();
    addBands(invisibleRootItem(), FModel.layout().bands, {});
    expandAll();
    // The items were all recreated, so the model's selection has to be shown again.
    showSelection();
}

void ReportDesignerOutline::addBands(QTreeWidgetItem *parent, const std::vector<Band> &bands,
                                     const BandPath &prefix)
{
    for (int i = 0; i < int(bands.size()); ++i) {
        const Band &band = bands[size_t(i)];
        BandPath path = prefix;
        path.push_back(i);
        // Band entries show only their title. Element entries show their name and kind.
        auto *bandItem = new QTreeWidgetItem(parent, {ReportDesignerModel::bandTitle(band)});
        bandItem->setData(0, PathRole, toVariant(path));
        bandItem->setData(0, ElementRole, -1);
        QFont bold = bandItem->font(0);
        bold.setBold(true);
        bandItem->setFont(0, bold);
        for (int e = 0; e < int(band.elements.size()); ++e) {
            const Element &element = band.elements[size_t(e)];
            auto *item = new QTreeWidgetItem(
                bandItem, {element.name, ReportDesignerModel::kindName(element.kind)});
            item->setData(0, PathRole, toVariant(path));
            item->setData(0, ElementRole, e);
        }
        // Only sub-report bands nest their bands, matching the model's strips.
        if (band.kind == BandKind::SubReport)
            addBands(bandItem, band.bands, path);
    }
}

DesignerSelection ReportDesignerOutline::selectionOf(const QTreeWidgetItem *item)
{
    DesignerSelection s;
    if (!item)
        return s;
    for (const QVariant &v : item->data(0, PathRole).toList())
        s.band.push_back(v.toInt());
    // A band entry's -1 yields a selection of the band alone.
    s.element = item->data(0, ElementRole).toInt();
    return s;
}

// Only the kind column is rewritten here; the set of entries stays as it is.
void ReportDesignerOutline::showKinds()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const DesignerSelection s = selectionOf(*it);
        const Band *band = FModel.band(s.band);
        // The range check skips band entries and any entry that no longer matches an element.
        if (band && s.element >= 0 && s.element < int(band->elements.size()))
            (*it)->setText(1,
                           ReportDesignerModel::kindName(band->elements[size_t(s.element)].kind));
    }
}

void ReportDesignerOutline::showSelection()
{
    const DesignerSelection &wanted = FModel.selection();
    QTreeWidgetItem *found = nullptr;
    // Takes the first entry whose stored selection equals the model's. When the model selects
    // nothing, no entry matches and the current item is cleared.
    for (QTreeWidgetItemIterator it(this); *it && !found; ++it)
        if (selectionOf(*it) == wanted)
            found = *it;
    // Stops setCurrentItem from calling pick and sending the same selection back to the model.
    const QSignalBlocker block(this);
    setCurrentItem(found);
    if (found)
        scrollToItem(found);
}

void ReportDesignerOutline::pick(QTreeWidgetItem *item)
{
    // A null item, emitted when the current entry is cleared, leaves the model alone.
    if (item)
        FModel.select(selectionOf(item));
}

QTreeWidgetItem *ReportDesignerOutline::itemOf(const QString &elementName) const
{
    // The iterator needs a non-const tree. The ElementRole check keeps a band title equal to the
    // name from matching.
    for (QTreeWidgetItemIterator it(const_cast<ReportDesignerOutline *>(this)); *it; ++it)
        if ((*it)->data(0, ElementRole).toInt() >= 0 && (*it)->text(0) == elementName)
            return *it;
    return nullptr;
}

void ReportDesignerOutline::keyPressEvent(QKeyEvent *event)
{
    // Only Delete without modifiers removes anything. When no element is selected, removeSelected
    // returns false and the key goes to the tree's usual handling.
    if ((event->key() == Qt::Key_Delete) && event->modifiers() == Qt::NoModifier &&
        FModel.removeSelected()) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace kit::report
