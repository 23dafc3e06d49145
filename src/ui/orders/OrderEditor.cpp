/*
 * Builds the order editing widget from a Layout: header fields in two form columns plus a row of
 * flag check boxes, all bound to the header data source, and a lines grid run by TOrderLineGrid.
 * Bound controls are recorded by column name in FControls so the typed accessors find them, and
 * unlocked ones also go into FEditableFields for SetHeaderEditable. The line commands are actions
 * shared by the grid's pop-up menu and any screen given them through AddLineCommandsTo; both do
 * nothing while lines are not editable. The destructor unhooks and deletes the line grid before
 * detaching the header's data set.
 */
#include "OrderEditor.h"

#include "OrderLineGrid.h"
#include "base/Failure.h"
#include "base/Seam.h"
#include "fb/FbError.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "orders/OrderColumns.h"
#include "orders/dOrder.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

namespace {

// Works for any control with these setters and returns it, so creating and binding fit in one
// expression.
template <typename Control>
Control *bound(Control *control, kit::TDataSource *header, const char *column)
{
    control->setDataSource(header);
    control->setDataField(QString::fromLatin1(column));
    return control;
}

} // namespace

TOrderEditor::TOrderEditor(const Layout &layout, TDmOrder *dm, kit::TDataSource *header,
                           QWidget *parent)
    : QWidget(parent), FDm(dm), FHeader(header)
{
    setObjectName(QStringLiteral("OrderEditor"));
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    gbHeader = new QGroupBox(tr("Purchase Order Header"), this);
    gbHeader->setObjectName(QStringLiteral("gbHeader"));
    auto *headerOuter = new QVBoxLayout(gbHeader);
    auto *headerLayout = new QHBoxLayout;
    headerOuter->addLayout(headerLayout);
    // The left and right lists each get their own form, placed side by side.
    for (const QList<Field> *column : {&layout.left, &layout.right}) {
        auto *form = new QFormLayout;
        headerLayout->addLayout(form);
        for (const Field &field : *column)
            addField(field, gbHeader, form);
    }
    if (!layout.flags.isEmpty()) {
        auto *flagsLayout = new QHBoxLayout;
        headerOuter->addLayout(flagsLayout);
        for (const Field &field : layout.flags) {
            // Flags go into FControls but not FEditableFields, so SetHeaderEditable leaves them as
            // their locked setting made them.
            auto *box = new kit::TDBCheckBox(gbHeader);
            box->setObjectName(QString::fromLatin1(field.name));
            box->setText(field.caption);
            box->setReadOnly(field.locked);
            bound(box, header, field.column);
            flagsLayout->addWidget(box);
            FControls.insert(QString::fromLatin1(field.column), box);
        }
    }
    // Stretch 0 for the header and 1 for the lines, so the grid takes any extra height.
    mainLayout->addWidget(gbHeader, 0);

    gbLines = new QGroupBox(layout.linesTitle, this);
    gbLines->setObjectName(QStringLiteral("gbLines"));
    auto *linesLayout = new QVBoxLayout(gbLines);
    gOrderLines = new kit::TDBGrid(gbLines);
    gOrderLines->setObjectName(QStringLiteral("gOrderLines"));
    // Needed for customContextMenuRequested to fire; buildCommands connects it to the pop-up menu.
    gOrderLines->setContextMenuPolicy(Qt::CustomContextMenu);
    linesLayout->addWidget(gOrderLines);
    mainLayout->addWidget(gbLines, 1);

    FLineGrid = new TOrderLineGrid(gOrderLines, dm, this);
    // The lines source's state change is relayed straight on as the linesStateChanged signal,
    // carrying the source.
    connect(FLineGrid->Source(), &kit::TDataSource::stateChanged, this,
            &TOrderEditor::linesStateChanged);
    header->SetDataSet(dm->Order().Data());
    buildCommands(layout);
}

TOrderEditor::~TOrderEditor()
{
    // The lines go before the header's controls, and letting go of them is no change
    // the screen is to hear of.
    disconnect(FLineGrid->Source(), nullptr, this, nullptr);
    delete FLineGrid;
    FHeader->SetDataSet(nullptr);
}

void TOrderEditor::addField(const Field &field, QWidget *box, QFormLayout *form)
{
    const QString name = QString::fromLatin1(field.name);
    // The vendor choice is a radio group, not a labelled control, and never enters FControls; id 0
    // is by name (checked at first) and id 1 by code, the ids rgVendorsClick reads.
    if (field.kind == Kind::VendorChoice) {
        auto *group = new QGroupBox(field.caption, box);
        group->setObjectName(name);
        auto *groupLayout = new QHBoxLayout(group);
        auto *byName = new QRadioButton(tr("By &Name"), group);
        byName->setObjectName(QStringLiteral("rbByName"));
        byName->setChecked(true);
        auto *byCode = new QRadioButton(tr("By &Code"), group);
        byCode->setObjectName(QStringLiteral("rbByCode"));
        groupLayout->addWidget(byName);
        groupLayout->addWidget(byCode);
        form->addRow(group);
        rgVendors = new QButtonGroup(this);
        rgVendors->setObjectName(QStringLiteral("rgVendorsGroup"));
        rgVendors->addButton(byName, 0);
        rgVendors->addButton(byCode, 1);
        connect(rgVendors, &QButtonGroup::idClicked, this, [this] { rgVendorsClick(); });
        return;
    }

    auto *label = new QLabel(field.caption, box);
    QWidget *control = nullptr;
    // Every kind that reaches the lines after the switch sets control; the last two kinds return.
    switch (field.kind) {
    case Kind::Text: {
        auto *edit = new kit::TDBEdit(box);
        edit->setReadOnly(field.locked);
        control = bound(edit, FHeader, field.column);
        break;
    }
    case Kind::Date: {
        auto *edit = new kit::TDBDateEdit(box);
        // A date only shown offers no calendar.
        edit->setReadOnly(field.locked);
        edit->setCalendarPopup(!field.locked);
        control = bound(edit, FHeader, field.column);
        break;
    }
    case Kind::Lookup:
        control = bound(new kit::TDBLookupCombo(box), FHeader, field.column);
        break;
    case Kind::Money: {
        auto *edit = new kit::TDBCurrencyEdit(box);
        edit->setReadOnly(field.locked);
        control = bound(edit, FHeader, field.column);
        edit->setDisplayFormat(FDm->PriceFormat());
        break;
    }
    case Kind::AuthorisedBy:
        // A plain line edit bound to nothing; ShowOrder fills it, and lacking a column it stays
        // out of FControls.
        FAuthorisedBy = new QLineEdit(box);
        FAuthorisedBy->setReadOnly(true);
        control = FAuthorisedBy;
        break;
    case Kind::Flag:
    case Kind::VendorChoice:
        Q_ASSERT(false); // laid out above
        return;
    }
    control->setObjectName(name);
    label->setBuddy(control);
    form->addRow(label, control);
    // Fields without a column are neither findable by Control() nor toggled by SetHeaderEditable.
    if (field.column)
        FControls.insert(QString::fromLatin1(field.column), control);
    if (field.column && !field.locked)
        FEditableFields << control;
}

void TOrderEditor::buildCommands(const Layout &layout)
{
    FAddLine = new QAction(tr("Add Order &Line Item"), this);
    FAddLine->setObjectName(QString::fromLatin1(layout.addLineName));
    // The actions belong to no widget yet, so their keys work only once AddLineCommandsTo adds
    // them to a screen.
    FAddLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    FRemoveLine = new QAction(tr("&Remove Order Line Item"), this);
    FRemoveLine->setObjectName(QString::fromLatin1(layout.removeLineName));
    FRemoveLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(FAddLine, &QAction::triggered, this, [this] { AddLine(); });
    connect(FRemoveLine, &QAction::triggered, this, [this] { RemoveLine(); });

    pmLines = new QMenu(this);
    pmLines->setObjectName(QStringLiteral("pmLines"));
    pmLines->addAction(FAddLine);
    pmLines->addAction(FRemoveLine);
    connect(gOrderLines, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The grid reports the click in its viewport's coordinates, hence the mapping through the
        // viewport.
        pmLines->popup(gOrderLines->viewport()->mapToGlobal(pos));
    });
}

void TOrderEditor::AddLineCommandsTo(QWidget *screen, Qt::ShortcutContext context)
{
    for (QAction *a : {FAddLine, FRemoveLine}) {
        // The context is set before adding so the keys work either within the screen alone or
        // anywhere in its window.
        a->setShortcutContext(context);
        screen->addAction(a);
    }
}

QWidget *TOrderEditor::Control(const char *column) const
{
    // A column this layout lacks gives null, and the typed accessors below then return null too,
    // as they do for a control of another type.
    return FControls.value(QString::fromLatin1(column));
}

kit::TDBEdit *TOrderEditor::OrderNumber() const
{
    return qobject_cast<kit::TDBEdit *>(Control(Col::Orders::OrderNumber));
}

kit::TDBDateEdit *TOrderEditor::OrderDate() const
{
    return qobject_cast<kit::TDBDateEdit *>(Control(Col::Orders::OrderDate));
}

kit::TDBLookupCombo *TOrderEditor::Vendor() const
{
    return qobject_cast<kit::TDBLookupCombo *>(Control(Col::Orders::VendorId));
}

kit::TDBLookupCombo *TOrderEditor::Person() const
{
    return qobject_cast<kit::TDBLookupCombo *>(Control(Col::Orders::OrderedBy));
}

void TOrderEditor::FillVendors(const TPList &byName)
{
    Vendor()->setLookupList(byName, {tr("Vendor Name")});
}

void TOrderEditor::FillPeople(const TPList &people)
{
    Person()->setLookupList(people, {tr("Person Name")});
}

void TOrderEditor::rgVendorsClick()
{
    // The order keeps its vendor: only the way the vendors are listed changes.
    if (rgVendors && rgVendors->checkedId() == 1)
        Vendor()->setLookupList(FDm->VendorCodeList(), {tr("Vendor Code"), tr("Vendor Name")});
    else
        FillVendors(FDm->VendorList());
}

void TOrderEditor::ShowOrder()
{
    FLineGrid->Bind();
    // Layouts without an authorising-user field still get their lines bound.
    if (!FAuthorisedBy)
        return;
    TData *order = FDm->Order().Data();
    // The name is shown only for an open order with a record; otherwise the field is cleared.
    const bool shown = order->Active() && !order->IsEmpty();
    FAuthorisedBy->setText(shown ? FDm->Order().AuthorisedUserName() : QString());
}

void TOrderEditor::Unbind()
{
    FLineGrid->Unbind();
}

void TOrderEditor::SetHeaderEditable(bool editable)
{
    for (QWidget *field : std::as_const(FEditableFields)) {
        // Look-ups take setReadOnly directly; other controls get their readOnly property set by
        // name.
        if (auto *lookup = qobject_cast<kit::TDBLookupCombo *>(field))
            lookup->setReadOnly(!editable);
        else
            field->setProperty("readOnly", !editable);
    }
}

void TOrderEditor::SetLinesEditable(bool editable)
{
    // Kept so AddLine and RemoveLine refuse even when called other than through the disabled
    // actions.
    FLinesEditable = editable;
    FLineGrid->SetEditable(editable);
    FAddLine->setEnabled(editable);
    FRemoveLine->setEnabled(editable);
}

void TOrderEditor::AddLine()
{
    if (!FLinesEditable)
        return;
    try {
        FDm->AddLine();
    } catch (const fb::DatabaseNotWritable &) {
        throw; // said in words by the application, and no fault of the heading
    } catch (const Failure &) {
        kit::showError(tr("Please complete order heading section before adding Order Lines"));
        return;
    }
    // Focus moves to the new line's description only after the add succeeded.
    FLineGrid->FocusDescription();
}

void TOrderEditor::RemoveLine()
{
    if (!FLinesEditable)
        return;
    // The line is deleted, listeners hear of the removal, and only then is the order total
    // recalculated.
    FDm->DeleteCurrentLine();
    emit lineRemoved();
    FDm->RecalcOrderTotal();
}
