#include "fOrder.h"

#include "OrderEditor.h"
#include "OrderLineGrid.h"
#include "base/FormatFloat.h"
#include "data/data.h"
#include "kit/DataControls.h"
#include "orders/OrderColumns.h"
#include "orders/dOrder.h"
#include "shell/Validation.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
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

TFmOrder::TFmOrder(QWidget *owner) : TFmBaseChild(owner, std::make_unique<TDmOrder>(), Preamble)
{
    // A new order is always open, so there is nothing to remove.
    keepHidden(this, baDelete);
    keepHidden(this,
               qobject_cast<QAction *>(bRemove->property("toolbarAction").value<QObject *>()));

    using Kind = TOrderEditor::Kind;
    TOrderEditor::Layout layout;
    layout.left = {
        {Col::Orders::OrderNumber, "eOrderNumber", tr("O&rder Number"), Kind::Text, true},
        {Col::Orders::OrderDate, "DBDateEdit1", tr("Order &Date"), Kind::Date},
        {nullptr, "rgVendors", tr("Vendor"), Kind::VendorChoice},
        {Col::Orders::VendorId, "cbVendors", tr("&Vendor"), Kind::Lookup},
        {Col::Orders::VendorRef, "LMDDBEdit2", tr("V&endor Ref"), Kind::Text},
    };
    layout.right = {
        {Col::Orders::TelNo, "LMDDBEdit3", tr("&Telephone No"), Kind::Text},
        {Col::Orders::OrderedBy, "cbPerson", tr("Ordered B&y"), Kind::Lookup},
        {Col::Orders::RequisitionNumber, "LMDDBEdit1", tr("Re&quisition No"), Kind::Text},
    };
    layout.linesTitle = tr("Order Lines");
    layout.addLineName = "AddOrderLineItem1";
    layout.removeLineName = "RemoveOrderLineItem1";
    FEditor = new TOrderEditor(layout, DmOrder(), lds, GroupBox1);
    (new QVBoxLayout(GroupBox1))->addWidget(FEditor);
    connect(FEditor, &TOrderEditor::linesStateChanged, this, &TFmOrder::ldsStateChange);
    FEditor->Person()->lineEdit()->setMaxLength(PersonNameSize);
    // The header is being inserted from the start: its first change is what makes the
    // order a change to save.
    connect(lds, &kit::TDataSource::dataChanged, this, [this] { FModified = true; });

    StartNewOrder();

    FEditor->rgVendorsClick();
    FEditor->FillPeople(DmOrder()->PeopleList());
    connect(FEditor->Person(), &kit::TLookupCombo::newLookupRec, this,
            &TFmOrder::cbPersonNewLookupRec);

    buildCommands();
    bPrint->setChecked(DM->AutoPrint());
}

TFmOrder::~TFmOrder()
{
    // The editor goes before the frame: letting go of its lines must not reach a screen
    // half destroyed.
    disconnect(lds, nullptr, this, nullptr);
    delete FEditor;
}

TDmOrder *TFmOrder::DmOrder() const
{
    return static_cast<TDmOrder *>(DataModule());
}

void TFmOrder::FormClose()
{
    FEditor->Unbind();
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

    // The line commands work while the focus is in the screen; the grid's pop-up menu
    // offers them too.
    pmLines = FEditor->LinesMenu();
    AddOrderLineItem1 = FEditor->AddLineAction();
    RemoveOrderLineItem1 = FEditor->RemoveLineAction();
    FEditor->AddLineCommandsTo(this, Qt::WidgetWithChildrenShortcut);
}

void TFmOrder::RightsApplied()
{
    // Every order this screen saves is a new one: without the right to add, its lines
    // stay closed as its header does.
    FEditor->SetLinesEditable(CanAdd());
}

void TFmOrder::StartNewOrder()
{
    TDmOrder *dm = DmOrder();
    dm->StartNewOrder();
    FEditor->ShowOrder();
    // The blank order is open for typing, so Save and Cancel are offered; but until
    // something is typed into it there is nothing to lose, and leaving it asks nothing.
    SetEditState(true);
    FModified = false;
}

void TFmOrder::cbPersonNewLookupRec(const QString &name)
{
    TDmOrder *dm = DmOrder();
    const qint64 id = dm->AddPerson(name);
    kit::TDBLookupCombo *person = FEditor->Person();
    person->addRow(QString::number(id), {name});
    TData *order = dm->Order().Data();
    if (order->GetState() == TData::State::Browse)
        order->Edit();
    order->FieldByName(Col::Orders::OrderedBy).SetAsInteger(id);
    person->selectKey(int(id));
}

void TFmOrder::bPrintClick()
{
    DM->SetAutoPrint(bPrint->isChecked());
}

void TFmOrder::AddOrderLineItem1Click()
{
    FEditor->AddLine();
}

void TFmOrder::RemoveOrderLineItem1Click()
{
    FEditor->RemoveLine();
}

bool TFmOrder::ValidateData()
{
    TDmOrder *dm = DmOrder();
    return RunChecks([&] {
        if (dm->PONumOrder() == 0)
            RequireText(this, FEditor->OrderNumber(), tr("Must enter Order Number"));
        RequireCondition(!dm->Order().OrderDate().isValid(), this, FEditor->OrderDate(),
                         tr("Must enter Order Date"));
        RequireCondition(FEditor->Vendor()->selectedKey() < 0, this, FEditor->Vendor(),
                         tr("Must select a Vendor"));
        RequireCondition(FEditor->Person()->selectedKey() < 0, this, FEditor->Person(),
                         tr("Must select a Buyer"));
        RaiseIf(dm->Lines().Data()->IsEmpty(), tr("Must enter at least one Order Item"));
        FEditor->LineGrid()->CheckLines();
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
    FEditor->FillPeople(DmOrder()->PeopleList());
    StartNewOrder();
}
