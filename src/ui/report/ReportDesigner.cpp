/*
 * Builds and runs the designer dialog around one ReportDesignerModel that holds the layout being
 * edited, its selection and its undo history. Impl creates the toolbar actions, the canvas in a
 * scroll area, the outline and property panel in a vertical splitter, and the preview, all working
 * on that model; the model's signals drive the enabled state of the actions and scrolling to the
 * selection. The constructor picks a starting selection and sizes the window to the screen. save()
 * hands the layout to the caller's handler and marks the model saved, and reject() asks before
 * unsaved edits are dropped.
 */
#include "ReportDesigner.h"

#include "DesignerCanvas.h"
#include "ElementProperties.h"
#include "ReportDesignerModel.h"
#include "ReportDesignerOutline.h"
#include "ReportDesignerPreview.h"
#include "base/Failure.h"
#include "base/Seam.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kit::report {

struct ReportDesigner::Impl {
    Impl(ReportDesigner *q, ReportLayout layout, ReportData *sample);

    void build();
    void buildActions(QToolBar *bar);
    void updateActions();
    void showSelection();
    void add(ElementKind kind);

    ReportDesigner *q;
    ReportDesignerModel model;
    ReportData *sample;
    std::function<void(const ReportLayout &)> saveHandler;
    // Stays true after a later failed save; it decides whether reject() ends with Accepted.
    bool saved = false; // saved at least once since the window opened

    DesignerCanvas *canvas = nullptr;
    QScrollArea *canvasScroll = nullptr;
    ReportDesignerOutline *outline = nullptr;
    ElementProperties *properties = nullptr;
    ReportDesignerPreview *preview = nullptr;
    QComboBox *zoom = nullptr;

    QAction *actionSave = nullptr;
    QAction *actionUndo = nullptr;
    QAction *actionRedo = nullptr;
    QAction *actionAddLabel = nullptr;
    QAction *actionAddField = nullptr;
    QAction *actionAddSystem = nullptr;
    QAction *actionAddLine = nullptr;
    QAction *actionAddRectangle = nullptr;
    QAction *actionRemove = nullptr;
};

ReportDesigner::Impl::Impl(ReportDesigner *owner, ReportLayout layout, ReportData *data)
    : q(owner), model(std::move(layout)), sample(data)
{}

void ReportDesigner::Impl::build()
{
    // Widgets made here without a parent are taken over by the scroll area, splitter or layout
    // they are put into.
    auto *bar = new QToolBar(q);
    bar->setObjectName(QStringLiteral("designerToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buildActions(bar);

    canvas = new DesignerCanvas(model);
    canvas->setObjectName(QStringLiteral("designerCanvas"));
    canvasScroll = new QScrollArea;
    canvasScroll->setObjectName(QStringLiteral("designerScroll"));
    canvasScroll->setWidget(canvas);
    canvasScroll->setWidgetResizable(true);

    outline = new ReportDesignerOutline(model);
    outline->setObjectName(QStringLiteral("elementList"));

    properties = new ElementProperties(model);
    properties->setObjectName(QStringLiteral("properties"));
    auto *propertiesScroll = new QScrollArea;
    propertiesScroll->setWidget(properties);
    propertiesScroll->setWidgetResizable(true);
    propertiesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *middle = new QSplitter(Qt::Vertical);
    middle->addWidget(outline);
    middle->addWidget(propertiesScroll);
    // When the column grows, the property panel gets three times the outline's share.
    middle->setStretchFactor(0, 1);
    middle->setStretchFactor(1, 3);

    preview = new ReportDesignerPreview(model, sample);
    preview->setObjectName(QStringLiteral("previewView"));

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("designerSplitter"));
    splitter->addWidget(canvasScroll);
    splitter->addWidget(middle);
    splitter->addWidget(preview);
    // Extra width goes 5:3:3 to canvas, panels and preview; the first sizes are 500, 300 and 300.
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 3);
    splitter->setSizes({500, 300, 300});
    // No pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    // The panel is read down, never sideways.
    propertiesScroll->setMinimumWidth(properties->sizeHint().width() +
                                      propertiesScroll->verticalScrollBar()->sizeHint().width() +
                                      2 * propertiesScroll->frameWidth());

    auto *hint = new QLabel(
        tr("Arrow keys move the selected element by 1 mm (with Ctrl by 0.1 mm), Shift with "
           "the arrow keys changes its size, Delete removes it. Drag a band's lower edge to "
           "change its height."));
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setObjectName(QStringLiteral("buttons"));
    // Close ends up in reject(), so it asks about unsaved changes like any other way of closing.
    QObject::connect(buttons, &QDialogButtonBox::rejected, q, &ReportDesigner::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(buttons);

    auto *column = new QVBoxLayout(q);
    column->setMenuBar(bar);
    column->addWidget(splitter, 1);
    column->addLayout(bottom);

    QObject::connect(canvas, &DesignerCanvas::editRequested, properties,
                     &ElementProperties::focusText);
    // Runs on every selection change; scrolling happens only when the change came from elsewhere
    // (outline, properties, adding), as the canvas then lacks focus.
    QObject::connect(&model, &ReportDesignerModel::selectionChanged, q, [this] {
        updateActions();
        // A click on the surface must not scroll it under the mouse.
        if (!canvas->hasFocus())
            showSelection();
    });
    QObject::connect(&model, &ReportDesignerModel::historyChanged, q, [this] { updateActions(); });
}

void ReportDesigner::Impl::buildActions(QToolBar *bar)
{
    // Actions belong to the dialog, so their shortcuts work while it is active, and are named so
    // they can be looked up.
    auto action = [this, bar](const QString &name, const QString &text, const QString &tip) {
        auto *a = new QAction(text, q);
        a->setObjectName(name);
        a->setToolTip(tip);
        bar->addAction(a);
        return a;
    };
    actionSave = action(QStringLiteral("actionSave"), tr("Save"), tr("Save the layout (Ctrl+S)"));
    actionSave->setShortcut(QKeySequence::Save);
    actionUndo = action(QStringLiteral("actionUndo"), tr("Undo"), tr("Undo the last change"));
    actionUndo->setShortcut(QKeySequence::Undo);
    actionRedo = action(QStringLiteral("actionRedo"), tr("Redo"), tr("Redo the change undone"));
    actionRedo->setShortcut(QKeySequence::Redo);
    bar->addSeparator();
    actionAddLabel = action(QStringLiteral("actionAddLabel"), tr("Add Label"),
                            tr("Add a label to the selected band"));
    actionAddField = action(QStringLiteral("actionAddField"), tr("Add Field"),
                            tr("Add a data field to the selected band"));
    actionAddSystem = action(QStringLiteral("actionAddSystem"), tr("Add Date/Page"),
                             tr("Add the date, time or page number to the selected band"));
    actionAddLine = action(QStringLiteral("actionAddLine"), tr("Add Line"),
                           tr("Add a line to the selected band"));
    actionAddRectangle = action(QStringLiteral("actionAddRectangle"), tr("Add Box"),
                                tr("Add a rectangle to the selected band"));
    actionRemove = action(QStringLiteral("actionRemove"), tr("Remove"),
                          tr("Remove the selected element (Delete)"));
    bar->addSeparator();
    zoom = new QComboBox;
    zoom->setObjectName(QStringLiteral("zoom"));
    // Each item carries its factor, e.g. 125 gives 1.25; 100% is chosen by finding the data 1.0.
    for (int percent : {50, 75, 100, 125, 150, 200, 300})
        zoom->addItem(tr("%1%").arg(percent), percent / 100.0);
    zoom->setCurrentIndex(zoom->findData(1.0));
    bar->addWidget(zoom);

    // Goes through q->save() so failures are shown; its result is not needed here.
    QObject::connect(actionSave, &QAction::triggered, q, [this] { q->save(); });
    QObject::connect(actionUndo, &QAction::triggered, q, [this] { model.undo(); });
    QObject::connect(actionRedo, &QAction::triggered, q, [this] { model.redo(); });
    QObject::connect(actionAddLabel, &QAction::triggered, q, [this] { add(ElementKind::Label); });
    QObject::connect(actionAddField, &QAction::triggered, q, [this] { add(ElementKind::Field); });
    QObject::connect(actionAddSystem, &QAction::triggered, q, [this] { add(ElementKind::System); });
    QObject::connect(actionAddLine, &QAction::triggered, q, [this] { add(ElementKind::Line); });
    QObject::connect(actionAddRectangle, &QAction::triggered, q,
                     [this] { add(ElementKind::Rectangle); });
    QObject::connect(actionRemove, &QAction::triggered, q, [this] { model.removeSelected(); });
    QObject::connect(zoom, &QComboBox::currentIndexChanged, q,
                     [this] { canvas->setZoom(zoom->currentData().toDouble()); });
}

void ReportDesigner::Impl::add(ElementKind kind)
{
    // Focus moves to the canvas only when an element was added, so the arrow keys and Delete act
    // there at once.
    if (model.addElement(kind))
        canvas->setFocus(Qt::OtherFocusReason);
}

void ReportDesigner::Impl::updateActions()
{
    // Adding needs a selected band, removing a selected element; undo and redo follow the model's
    // history. Called on selection and history signals and once at construction.
    const bool band = model.selectedBand() != nullptr;
    for (QAction *a :
         {actionAddLabel, actionAddField, actionAddSystem, actionAddLine, actionAddRectangle})
        a->setEnabled(band);
    actionRemove->setEnabled(model.selectedElement() != nullptr);
    actionUndo->setEnabled(model.canUndo());
    actionRedo->setEnabled(model.canRedo());
}

void ReportDesigner::Impl::showSelection()
{
    const DesignerSelection &s = model.selection();
    // The element's box when one is selected, otherwise the band's; a null box shows nothing.
    const QRectF box =
        s.hasElement() ? canvas->elementRect(s.band, s.element) : canvas->bandRect(s.band);
    if (box.isNull())
        return;
    // A box wider or taller than the view is shown from its top left corner.
    const QSize view = canvasScroll->viewport()->size();
    // A 10-pixel margin on each side must fit. With a 600x400 view, a 300x100 box centred at (500,
    // 250) gives ensureVisible(500, 250, 160, 60); a 700 wide box only brings its top left into
    // view.
    if (box.width() + 20 > view.width() || box.height() + 20 > view.height())
        canvasScroll->ensureVisible(int(box.left()), int(box.top()), 10, 10);
    else
        canvasScroll->ensureVisible(int(box.center().x()), int(box.center().y()),
                                    int(box.width() / 2) + 10, int(box.height() / 2) + 10);
}

ReportDesigner::ReportDesigner(ReportLayout layout, ReportData *sample, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Impl>(this, std::move(layout), sample))
{
    setObjectName(QStringLiteral("ReportDesigner"));
    // A maximize button is offered and the context help button removed.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    d->build();

    // Opens on the first element, so that the keys and the add buttons work at once.
    for (const DesignerStrip &strip : d->model.strips()) {
        if (!d->model.band(strip.path)->elements.empty()) {
            d->model.select({strip.path, 0});
            break;
        }
    }
    if (!d->model.selection().hasBand() && !d->model.layout().bands.empty())
        d->model.select({{0}, -1});
    d->updateActions();

    // Left unplaced, the dialog is centred when shown.
    QSize size(1280, 800);
    // 1280x800 is limited to 90% of the available screen of the parent, or of the primary screen;
    // an available 1366x728 gives 1229x655.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
    d->canvas->setFocus(Qt::OtherFocusReason);
}

ReportDesigner::~ReportDesigner()
{
    // The widgets work on the model held here, so they go before it.
    const QList<QWidget *> widgets = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Only direct children are deleted; theirs go with them. This runs before d, and the model in
    // it, is destroyed.
    qDeleteAll(widgets);
}

void ReportDesigner::setSaveHandler(std::function<void(const ReportLayout &)> save)
{
    d->saveHandler = std::move(save);
}

void ReportDesigner::setFieldNames(const QStringList &names)
{
    d->properties->setFieldNames(names);
}

const ReportLayout &ReportDesigner::layout() const
{
    return d->model.layout();
}

bool ReportDesigner::isModified() const
{
    return d->model.isModified();
}

bool ReportDesigner::save()
{
    try {
        // With no handler the layout still counts as saved.
        if (d->saveHandler)
            d->saveHandler(d->model.layout());
    } catch (const ReportError &e) {
        // Every kind of exception shows a message and returns false, leaving the model modified so
        // the edits stay.
        showError(e.message());
        return false;
    } catch (const Failure &e) {
        showError(e.message());
        return false;
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        showError(tr("The report layout could not be saved."));
        return false;
    }
    // Reached only when the handler returned normally.
    d->model.markSaved();
    d->saved = true;
    return true;
}

void ReportDesigner::reject()
{
    // Unmodified layouts close at once. Yes with a failed save keeps the dialog open; No reverts
    // the model to its saved state before closing.
    if (d->model.isModified()) {
        if (confirmYesNo(tr("Save changes to the report layout?"))) {
            if (!save())
                return;
        } else {
            d->model.revertToSaved();
        }
    }
    // Accepted when any save succeeded in this session, even if the latest edits were just
    // dropped.
    done(d->saved ? Accepted : Rejected);
}

} // namespace kit::report
