#include "fOrder.h"

#include "OrderLineGrid.h"
#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "data/data.h"
#include "fb/FbError.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"
#include "orders/dOrder.h"
#include "shell/Validation.h"
#include "ui_fOrder.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

namespace {

// The people's names are this long at most.
constexpr int PersonNameSize = 60;

// Keeps a command hidden, also when the rights applied later would show it.
void keepHidden(QObject *screen, QAction *action)
{
    if (!action)
        return;
    action->setVisible(false);
    QObject::connect(action, &QAction::changed, screen, [action] {
        if (action->isVisible())
            action->setVisible(false);
    });
}

} // namespace

const TScreenPreamble TFmOrder::Preamble = {"FmOrder", "Raise New Purchase Order", "&Orders", 9};

TFmOrder::TFmOrder(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmOrder>(), Preamble),
      ui(std::make_unique<Ui::FmOrderClient>())
{
    ui->setupUi(GroupBox1);

    // A new order is always open, so there is nothing to remove.
    keepHidden(this, baDelete);
    keepHidden(this,
               qobject_cast<QAction *>(bRemove->property("toolbarAction").value<QObject *>()));

    TDmOrder *dm = DmOrder();
    FLineGrid = new TOrderLineGrid(ui->gOrderLines, dm, this);
    connect(FLineGrid->Source(), &kit::TDataSource::stateChanged, this, &TFmOrder::ldsStateChange);

    ui->eOrderNumber->setDataSource(lds);
    ui->eOrderNumber->setDataField(QStringLiteral("o_order_number"));
    ui->DBDateEdit1->setDataSource(lds);
    ui->DBDateEdit1->setDataField(QStringLiteral("o_order_date"));
    ui->cbVendors->setDataSource(lds);
    ui->cbVendors->setDataField(QStringLiteral("o_vendor_id"));
    ui->LMDDBEdit2->setDataSource(lds);
    ui->LMDDBEdit2->setDataField(QStringLiteral("o_vendor_ref"));
    ui->LMDDBEdit3->setDataSource(lds);
    ui->LMDDBEdit3->setDataField(QStringLiteral("o_tel_no"));
    ui->cbPerson->setDataSource(lds);
    ui->cbPerson->setDataField(QStringLiteral("o_ordered_by"));
    ui->cbPerson->lineEdit()->setMaxLength(PersonNameSize);
    ui->LMDDBEdit1->setDataSource(lds);
    ui->LMDDBEdit1->setDataField(QStringLiteral("o_requisition_number"));
    lds->SetDataSet(dm->Order().Data());
    // The header is being inserted from the start: its first change is what makes the
    // order a change to save.
    connect(lds, &kit::TDataSource::dataChanged, this, [this] { FModified = true; });

    StartNewOrder();

    rgVendors = new QButtonGroup(this);
    rgVendors->setObjectName(QStringLiteral("rgVendorsGroup"));
    rgVendors->addButton(ui->rbByName, 0);
    rgVendors->addButton(ui->rbByCode, 1);
    ui->rbByName->setChecked(true);
    rgVendorsClick();
    connect(rgVendors, &QButtonGroup::idClicked, this, [this] { rgVendorsClick(); });

    fillPeople();
    connect(ui->cbPerson, &kit::TLookupCombo::newLookupRec, this, &TFmOrder::cbPersonNewLookupRec);

    buildCommands();
    bPrint->setChecked(DM->AutoPrint());
}

TFmOrder::~TFmOrder()
{
    // The grid goes before the frame: letting go of its lines must not reach a screen
    // half destroyed.
    disconnect(lds, nullptr, this, nullptr);
    disconnect(FLineGrid->Source(), nullptr, this, nullptr);
    delete FLineGrid;
    lds->SetDataSet(nullptr);
}

TDmOrder *TFmOrder::DmOrder() const
{
    return static_cast<TDmOrder *>(DataModule());
}

void TFmOrder::FormClose()
{
    FLineGrid->Unbind();
    TFmBaseChild::FormClose();
}

void TFmOrder::buildCommands()
{
    bPrint = new QCheckBox(tr(" &Print Order"), TB97);
    bPrint->setObjectName(QStringLiteral("bPrint"));
    bPrint->setToolTip(tr("Show the order before saving it when it is authorised"));
    TB97->addSeparator();
    TB97->addWidget(bPrint);
    connect(bPrint, &QCheckBox::clicked, this, [this] { bPrintClick(); });

    pmLines = new QMenu(this);
    pmLines->setObjectName(QStringLiteral("pmLines"));
    AddOrderLineItem1 = pmLines->addAction(tr("Add Order &Line Item"));
    AddOrderLineItem1->setObjectName(QStringLiteral("AddOrderLineItem1"));
    AddOrderLineItem1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    RemoveOrderLineItem1 = pmLines->addAction(tr("&Remove Order Line Item"));
    RemoveOrderLineItem1->setObjectName(QStringLiteral("RemoveOrderLineItem1"));
    RemoveOrderLineItem1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    for (QAction *a : {AddOrderLineItem1, RemoveOrderLineItem1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(AddOrderLineItem1, &QAction::triggered, this, [this] { AddOrderLineItem1Click(); });
    connect(RemoveOrderLineItem1, &QAction::triggered, this,
            [this] { RemoveOrderLineItem1Click(); });
    connect(ui->gOrderLines, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmLines->popup(ui->gOrderLines->viewport()->mapToGlobal(pos));
    });
}

void TFmOrder::RightsApplied()
{
    // Every order this screen saves is a new one: without the right to add, its lines
    // stay closed as its header does.
    FLineGrid->SetEditable(CanAdd());
    AddOrderLineItem1->setEnabled(CanAdd());
    RemoveOrderLineItem1->setEnabled(CanAdd());
}

void TFmOrder::StartNewOrder()
{
    TDmOrder *dm = DmOrder();
    dm->StartNewOrder();
    FLineGrid->Bind();
    // The blank order is open for typing, so Save and Cancel are offered; but until
    // something is typed into it there is nothing to lose, and leaving it asks nothing.
    SetEditState(true);
    FModified = false;
}

void TFmOrder::fillPeople()
{
    ui->cbPerson->setLookupList(DmOrder()->PeopleList(), {tr("Person Name")});
}

void TFmOrder::rgVendorsClick()
{
    TDmOrder *dm = DmOrder();
    if (rgVendors->checkedId() == 1)
        ui->cbVendors->setLookupList(dm->VendorCodeList(), {tr("Vendor Code"), tr("Vendor Name")});
    else
        ui->cbVendors->setLookupList(dm->VendorList(), {tr("Vendor Name")});
}

void TFmOrder::cbPersonNewLookupRec(const QString &name)
{
    TDmOrder *dm = DmOrder();
    const qint64 id = dm->AddPerson(name);
    ui->cbPerson->addRow(QString::number(id), {name});
    TData *order = dm->Order().Data();
    if (order->GetState() == TData::State::Browse)
        order->Edit();
    order->FieldByName(QStringLiteral("o_ordered_by")).SetAsInteger(id);
    ui->cbPerson->selectKey(int(id));
}

void TFmOrder::bPrintClick()
{
    DM->SetAutoPrint(bPrint->isChecked());
}

void TFmOrder::AddOrderLineItem1Click()
{
    try {
        DmOrder()->AddLine();
    } catch (const fb::DatabaseNotWritable &) {
        throw; // said in words by the application, and no fault of the heading
    } catch (const Failure &) {
        kit::showError(tr("Please complete order heading section before adding Order Lines"));
        return;
    }
    FLineGrid->FocusDescription();
}

void TFmOrder::RemoveOrderLineItem1Click()
{
    TDmOrder *dm = DmOrder();
    dm->DeleteCurrentLine();
    dm->RecalcOrderTotal();
}

bool TFmOrder::ValidateData()
{
    TDmOrder *dm = DmOrder();
    return RunChecks([&] {
        if (dm->PONumOrder() == 0)
            RequireText(this, ui->eOrderNumber, tr("Must enter Order Number"));
        RequireCondition(!dm->Order().OrderDate().isValid(), this, ui->DBDateEdit1,
                         tr("Must enter Order Date"));
        RequireCondition(ui->cbVendors->selectedKey() < 0, this, ui->cbVendors,
                         tr("Must select a Vendor"));
        RequireCondition(ui->cbPerson->selectedKey() < 0, this, ui->cbPerson,
                         tr("Must select a Buyer"));
        RaiseIf(dm->Lines().Data()->IsEmpty(), tr("Must enter at least one Order Item"));
        FLineGrid->CheckLines();
    });
}

bool TFmOrder::SaveChanges()
{
    if (!CanAdd())
        return false;
    if (!ValidateData())
        return false;
    TDmOrder *dm = DmOrder();
    // A failure leaves what was posted in the transaction, to be corrected or cancelled.
    const bool authorised = dm->SaveNewOrder(bPrint->isChecked());
    // An order beyond the user's level is saved all the same; the user learns that it
    // now waits for someone allowed to authorise it.
    TOrder &order = dm->Order();
    if (authorised)
        ShowStatusText(tr("Order %1 was saved and authorised.").arg(order.OrderNumber()));
    else
        ShowStatusText(
            tr("Order %1 was saved and waits for authorisation by a user whose "
               "authorisation level is at least %2.")
                .arg(order.OrderNumber(), formatFloat(dm->PriceFormat(), order.TotalAmount())));
    return true;
}

void TFmOrder::AfterSave()
{
    StartNewOrder();
}

void TFmOrder::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    DmOrder()->CancelChanges();
    // People added with the order are gone with it.
    fillPeople();
    StartNewOrder();
}
