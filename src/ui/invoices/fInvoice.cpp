#include "fInvoice.h"

#include "InvoiceLinesGrid.h"
#include "base/Currency.h"
#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "fCalculator.h"
#include "fInvClose.h"
#include "invoices/dInvoice.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"
#include "orders/cOrders.h"
#include "reference/cVendor.h"
#include "shell/Validation.h"
#include "ui_fInvoice.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QToolButton>

namespace {

// The one tool bar button a screen hides for good, even when the rights applied
// later would show it.
void hideForGood(QToolButton *button)
{
    auto *action = qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
    if (!action)
        return;
    action->setVisible(false);
    QObject::connect(action, &QAction::changed, action, [action] {
        if (action->isVisible())
            action->setVisible(false);
    });
}

} // namespace

const TScreenPreamble TFmInvoice::Preamble = {"FmInvoice", "Process Invoices", "&Invoices", 13};

TFmInvoice::TFmInvoice(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmInvoice>(), Preamble),
      ui(std::make_unique<Ui::FmInvoiceClient>())
{
    ui->setupUi(GroupBox1);
    eInvoiceNumber = ui->eInvoiceNumber;
    DBDateEdit1 = ui->DBDateEdit1;
    cbOrders = ui->cbOrders;
    bCopy = ui->bCopy;
    eVendorName = ui->eVendorName;
    eOrderAmount = ui->eOrderAmount;
    eInvNet = ui->eInvNet;
    eInvVat = ui->eInvVat;
    bCalc = ui->bCalc;
    gInvoiceLines = ui->gInvoiceLines;

    TDmInvoice *dm = DmInvoice();
    dm->CloseOrderDialog = [this](const TCloseQuestion &question) {
        return TFmInvClose::Ask(question, FPriceFormat, this);
    };
    FClosing = false;
    FPriceFormat = dm->PriceFormat();
    eInvNet->setDisplayFormat(FPriceFormat);
    eInvVat->setDisplayFormat(FPriceFormat);
    eInvVat->setDecimals(4);

    lds->SetDataSet(dm->Invoice().Data());
    eInvoiceNumber->setDataSource(lds);
    eInvoiceNumber->setDataField(QStringLiteral("i_invoice_number"));
    DBDateEdit1->setDataSource(lds);
    DBDateEdit1->setDataField(QStringLiteral("i_received_date"));
    cbOrders->setDataSource(lds);
    cbOrders->setDataField(QStringLiteral("i_order_id"));
    eInvNet->setDataSource(lds);
    eInvNet->setDataField(QStringLiteral("i_net_total"));
    eInvVat->setDataSource(lds);
    eInvVat->setDataField(QStringLiteral("i_vat_total"));

    FLines = new TInvoiceLinesGrid(gInvoiceLines, dm, FPriceFormat, true);
    ldsLines = new kit::TDataSource(this);
    ldsLines->setObjectName(QStringLiteral("ldsLines"));
    connect(ldsLines, &kit::TDataSource::stateChanged, this, &TFmInvoice::ldsStateChange);
    // A field changed by the user is a change to save, also on the new invoice that is
    // being inserted from the start.
    connect(lds, &kit::TDataSource::dataChanged, this, [this] {
        if (!FStarting && !FModified)
            SetEditState(true);
    });

    buildCommands();
    hideForGood(bRemove);

    cbOrders->setEnabled(false);
    bCopy->setEnabled(false);
    connect(eInvoiceNumber, &QLineEdit::textChanged, this,
            [this](const QString &text) { cbOrders->setEnabled(!text.isEmpty()); });
    connect(cbOrders, &kit::TLookupCombo::keyChosen, this, &TFmInvoice::cbOrdersChange);
    connect(bCopy, &QToolButton::clicked, this, &TFmInvoice::bCopyClick);
    connect(bCalc, &QToolButton::clicked, this, &TFmInvoice::bCalcClick);
    eInvVat->installEventFilter(this);
    kit::TGridModel *model = gInvoiceLines->gridModel();
    connect(model, &QAbstractItemModel::modelReset, this, &TFmInvoice::UpdateCopyButton);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TFmInvoice::UpdateCopyButton);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TFmInvoice::UpdateCopyButton);
    connect(gInvoiceLines, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmLines->popup(gInvoiceLines->viewport()->mapToGlobal(pos));
    });

    FLines->FillPickLists();
    StartNew();
    // The calculator beside Invoice Vat comes before the lines, as it stands.
    setTabOrder(eInvVat, bCalc);
    setTabOrder(bCalc, gInvoiceLines);
    eInvoiceNumber->setFocus();
}

TFmInvoice::~TFmInvoice()
{
    FClosing = true;
    disconnect(lds, nullptr, this, nullptr);
    disconnect(ldsLines, nullptr, this, nullptr);
    ldsLines->SetDataSet(nullptr);
    gInvoiceLines->setDataSet(nullptr);
}

TDmInvoice *TFmInvoice::DmInvoice() const
{
    return static_cast<TDmInvoice *>(DataModule());
}

void TFmInvoice::buildCommands()
{
    pmLines = new QMenu(this);
    pmLines->setObjectName(QStringLiteral("pmLines"));
    AddInvoiceLines1 = pmLines->addAction(tr("Add Invoice &Lines"));
    AddInvoiceLines1->setObjectName(QStringLiteral("AddInvoiceLines1"));
    AddInvoiceLines1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    RemoveInvoiceLine1 = pmLines->addAction(tr("&Remove Invoice Line"));
    RemoveInvoiceLine1->setObjectName(QStringLiteral("RemoveInvoiceLine1"));
    RemoveInvoiceLine1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QAction *a : {AddInvoiceLines1, RemoveInvoiceLine1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(AddInvoiceLines1, &QAction::triggered, this, &TFmInvoice::AddInvoiceLines1Click);
    connect(RemoveInvoiceLine1, &QAction::triggered, this, &TFmInvoice::RemoveInvoiceLine1Click);

    tbLines = new QToolButton(TB97);
    tbLines->setObjectName(QStringLiteral("tbLines"));
    tbLines->setText(tr("Invoice Lines"));
    tbLines->setToolTip(tr("Add or remove invoice lines"));
    tbLines->setMenu(pmLines);
    tbLines->setPopupMode(QToolButton::InstantPopup);
    const QList<QAction *> bar = TB97->actions();
    QAction *before = bar.isEmpty() ? nullptr : bar.last();
    TB97->insertWidget(before, tbLines);
    TB97->insertSeparator(before);
    MainMenu1->addSeparator();
    MainMenu1->addAction(AddInvoiceLines1);
    MainMenu1->addAction(RemoveInvoiceLine1);
}

void TFmInvoice::RightsApplied()
{
    const bool write = CanModify() && CanAdd();
    for (QWidget *w : std::initializer_list<QWidget *>{bCopy, bCalc, tbLines})
        w->setEnabled(write);
    AddInvoiceLines1->setEnabled(write);
    RemoveInvoiceLine1->setEnabled(write);
    FLines->SetEditable(write);
    UpdateCopyButton();
}

void TFmInvoice::FillOrderList()
{
    TPList orders;
    DmInvoice()->OpenOrderList(orders);
    // Each order's amount reads as money, as the amounts beside the list do.
    for (TPListItem &order : orders)
        if (order.Texts.size() > 1 && !order.Texts[1].isEmpty())
            order.Texts[1] = formatFloat(FPriceFormat, order.Texts[1].toDouble());
    kit::FillComboGrid(cbOrders, orders, {tr("Order Number"), tr("Order Amt")});
}

void TFmInvoice::StartNew()
{
    QScopedValueRollback<bool> starting(FStarting, true);
    TDmInvoice *dm = DmInvoice();
    eVendorName->clear();
    eOrderAmount->clear();
    FOrderAmount = 0;
    FillOrderList();
    dm->StartNewInvoice();
    FLines->Bind();
    ldsLines->SetDataSet(dm->Invoice().Lines().Data());
    // A blank invoice is nothing to save yet.
    SetEditState(false);
    UpdateCopyButton();
}

void TFmInvoice::cbOrdersChange(int key)
{
    UpdateCopyButton();
    if (key <= 0 || FClosing)
        return;
    try {
        DmInvoice()->SetInvoiceOrder(key);
    } catch (const Failure &e) {
        kit::showError(e.message());
        FillOrderList();
        return;
    }
    ShowOrder();
}

void TFmInvoice::ShowOrder()
{
    TDmInvoice *dm = DmInvoice();
    TOrder &order = dm->Invoice().Order();
    if (order.Data()->IsEmpty()) {
        eVendorName->clear();
        eOrderAmount->clear();
        FOrderAmount = 0;
        return;
    }
    eVendorName->setText(order.Vendor().VendorName());
    FOrderAmount = order.TotalAmount();
    eOrderAmount->setText(formatFloat(FPriceFormat, FOrderAmount));
}

void TFmInvoice::UpdateCopyButton()
{
    TDmInvoice *dm = DmInvoice();
    if (!dm)
        return;
    // The import is offered for an invoice without lines whose order is chosen.
    const bool chosen = cbOrders->selectedKey() > 0;
    const bool noLines = gInvoiceLines->gridModel()->rowCount() == 0;
    bCopy->setEnabled(chosen && noLines && CanModify() && CanAdd());
}

bool TFmInvoice::ValidateData()
{
    return RunChecks([this] {
        RequireText(this, eInvoiceNumber, tr("Must enter Invoice Number"));
        RequireCondition(DBDateEdit1->isNull() || DBDateEdit1->text().trimmed().isEmpty(), this,
                         DBDateEdit1, tr("Must enter Invoice Date"));
        RequireCondition(cbOrders->selectedKey() <= 0, this, cbOrders, tr("Must select an Order"));
        RequireCondition(DmInvoice()->Invoice().Lines().Data()->IsEmpty(), this, gInvoiceLines,
                         tr("Must enter at least one Invoice Item"));
    });
}

bool TFmInvoice::SaveChanges()
{
    // Every invoice this screen saves is a new one, which only the right to add allows.
    if (!CanAdd())
        return false;
    if (!ValidateData())
        return false;
    TDmInvoice *dm = DmInvoice();
    TInvoice &invoice = dm->Invoice();
    // Another workstation may have closed the order, or deleted it, since it was
    // chosen: the invoice then waits on screen for another order.
    if (!dm->OrderOpenForInvoicing(invoice.OrderId())) {
        kit::showError(tr("The order %1 is no longer open for invoicing: another workstation "
                          "has invoiced it in full, deleted it or withdrawn its authorisation. "
                          "The invoice was not saved; choose another order.")
                           .arg(cbOrders->currentText()));
        FillOrderList();
        return false;
    }
    dm->RecalcInvoiceTotals();
    const TCloseResult result = dm->SaveClosingInvoice(invoice.NetTotal(), FOrderAmount);
    if (result != TCloseResult::Saved) {
        // The invoice stays posted but uncommitted: still a change to save. An order
        // closed meanwhile leaves the list of orders to choose from.
        if (result == TCloseResult::NotSaved && !dm->OrderOpenForInvoicing(invoice.OrderId()))
            FillOrderList();
        return false;
    }
    return true;
}

void TFmInvoice::AfterSave()
{
    StartNew();
}

void TFmInvoice::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    TDmInvoice *dm = DmInvoice();
    if (!dm)
        return;
    dm->CancelChanges();
    StartNew();
}

void TFmInvoice::bCopyClick()
{
    const int key = cbOrders->selectedKey();
    if (key <= 0 || !CanModify())
        return;
    DmInvoice()->CopyOrderLines(key);
    SetEditState(true);
    UpdateCopyButton();
}

void TFmInvoice::bCalcClick()
{
    if (!CanModify() || !CanAdd())
        return;
    TInvoice &invoice = DmInvoice()->Invoice();
    double value = invoice.VatTotal();
    if (!TFmCalculator::Execute(value, this))
        return;
    try {
        invoice.SetVatTotal(Currency::fromDouble(value).toDouble());
    } catch (const Failure &e) {
        kit::showError(e.message());
    }
}

void TFmInvoice::AddInvoiceLines1Click()
{
    if (!CanModify() || !CanAdd())
        return;
    TDmInvoice *dm = DmInvoice();
    if (!dm->AddLine())
        return;
    SetEditState(true);
    const int row = dm->Invoice().Lines().Data()->RecNo();
    kit::TGridModel *model = gInvoiceLines->gridModel();
    if (row >= 0 && row < model->rowCount()) {
        gInvoiceLines->setCurrentIndex(model->index(row, TInvoiceLinesGrid::cDesc));
        gInvoiceLines->setFocus();
    }
}

void TFmInvoice::RemoveInvoiceLine1Click()
{
    if (!CanModify() || !CanAdd())
        return;
    if (DmInvoice()->RemoveLine())
        SetEditState(true);
}

bool TFmInvoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eInvVat && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Exactly Ctrl: Ctrl+Shift+K and Ctrl+Alt+K are left alone.
        if (key->key() == Qt::Key_K &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            bCalcClick();
            return true;
        }
    }
    return TFmBaseChild::eventFilter(watched, event);
}

void TFmInvoice::FormClose()
{
    FClosing = true;
    ldsLines->SetDataSet(nullptr);
    gInvoiceLines->setDataSet(nullptr);
    TFmBaseChild::FormClose();
}
