/*
 * The entry screen for new vendor invoices, built around a TInvoiceEditor. It adds an order combo,
 * an Import button, a Vat calculator and a lines menu to the editor. StartNew puts a blank invoice
 * on screen: it clears the order, refills the list of orders, starts a new invoice and binds its
 * lines, then marks the screen unmodified. Choosing an order sets it on the invoice and shows it;
 * Import copies the order's lines. Save validates, checks the order again, recalculates totals and
 * asks the close question, and AfterSave starts the next invoice. FStarting keeps programmatic
 * stamping from counting as an edit, and FClosing stops order handling during teardown.
 */
#include "fInvoice.h"

#include "InvoiceEditor.h"
#include "base/Currency.h"
#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "base/Seam.h"
#include "fCalculator.h"
#include "invoices/InvoiceColumns.h"
#include "invoices/dInvoice.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"
#include "shell/Validation.h"

#include <QAction>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one tool bar button a screen hides for good, even when the rights applied
// later would show it.
void hideForGood(QToolButton *button)
{
    // The button's action is read from its "toolbarAction" property; a button without one is left
    // as it is.
    auto *action = qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
    if (!action)
        return;
    action->setVisible(false);
    // changed fires on any change to the action, including a rights pass that makes it visible;
    // the handler hides it again at once. The connection's context is the action itself, so it
    // ends with the action.
    QObject::connect(action, &QAction::changed, action, [action] {
        if (action->isVisible())
            action->setVisible(false);
    });
}

} // namespace

const TScreenPreamble TFmInvoice::Preamble = {"FmInvoice", "Process Invoices", "&Invoices", 13};

TFmInvoice::TFmInvoice(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmInvoice>(), Preamble)
{
    TDmInvoice *dm = DmInvoice();
    FClosing = false;
    // The editor is given LinesMayChange as a callback, so it asks this screen before it writes
    // lines.
    Editor = new TInvoiceEditor(this, dm, {"DBDateEdit1", "eInvNet", "eInvVat"}, true,
                                [this] { return LinesMayChange(); });
    // buildFields copies widgets out of Editor, so it must run after Editor exists and before
    // BindHeader and the signal wiring below.
    buildFields();
    Editor->BindHeader();
    cbOrders->setDataSource(lds);
    cbOrders->setDataField(Col::Invoices::OrderId);
    // A field changed by the user is a change to save, also on the new invoice that is
    // being inserted from the start.
    connect(lds, &kit::TDataSource::dataChanged, this, [this] {
        // FStarting keeps StartNew's own writes from marking the screen modified; the FModified
        // check avoids calling SetEditState again on every further keystroke.
        if (!FStarting && !FModified)
            SetEditState(true);
    });

    buildCommands();
    // bRemove stays hidden on this screen, even after rights are applied.
    hideForGood(bRemove);

    // Both start disabled: the order combo is enabled once the invoice number has text, and Import
    // by UpdateCopyButton.
    cbOrders->setEnabled(false);
    bCopy->setEnabled(false);
    connect(eInvoiceNumber, &QLineEdit::textChanged, this,
            [this](const QString &text) { cbOrders->setEnabled(!text.isEmpty()); });
    connect(cbOrders, &kit::TLookupCombo::keyChosen, this, &TFmInvoice::cbOrdersChange);
    connect(bCopy, &QToolButton::clicked, this, &TFmInvoice::bCopyClick);
    connect(bCalc, &QToolButton::clicked, this, &TFmInvoice::bCalcClick);
    eInvVat->installEventFilter(this);
    kit::TGridModel *model = gInvoiceLines->gridModel();
    // Import depends on the grid being empty, so every reset, insert or removal of rows rechecks
    // it.
    connect(model, &QAbstractItemModel::modelReset, this, &TFmInvoice::UpdateCopyButton);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TFmInvoice::UpdateCopyButton);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TFmInvoice::UpdateCopyButton);

    Editor->FillPickLists();
    // StartNew runs last, once every signal is connected, so the first blank invoice goes through
    // the same path as later ones.
    StartNew();
    eInvoiceNumber->setFocus();
}

TFmInvoice::~TFmInvoice()
{
    // FClosing makes cbOrdersChange ignore keys the combo emits during teardown; disconnecting lds
    // stops the dataChanged handler from running on a half-destroyed screen.
    FClosing = true;
    disconnect(lds, nullptr, this, nullptr);
    Editor->Unbind();
}

TDmInvoice *TFmInvoice::DmInvoice() const
{
    return static_cast<TDmInvoice *>(DataModule());
}

void TFmInvoice::buildFields()
{
    eInvoiceNumber = Editor->eInvoiceNumber;
    DBDateEdit1 = Editor->eDate;
    eVendorName = Editor->eVendorName;
    eOrderAmount = Editor->eOrderAmount;
    eInvNet = Editor->eNet;
    eInvVat = Editor->eVat;
    gInvoiceLines = Editor->gInvoiceLines;
    // What the order gives the invoice is shown, not typed: Tab passes it by.
    for (QWidget *shown : std::initializer_list<QWidget *>{eVendorName, eOrderAmount, eInvNet})
        shown->setFocusPolicy(Qt::ClickFocus);
    // Net can be read on this screen but never edited.
    eInvNet->setEnabled(false);

    cbOrders = new kit::TDBLookupCombo(this);
    cbOrders->setObjectName(QStringLiteral("cbOrders"));
    bCopy = new QToolButton(this);
    bCopy->setObjectName(QStringLiteral("bCopy"));
    bCopy->setToolTip(tr("Import Order Items into Invoice"));
    bCopy->setText(tr("Import"));
    bCalc = new QToolButton(this);
    bCalc->setObjectName(QStringLiteral("bCalc"));
    bCalc->setToolTip(tr("Calculator (Ctrl+k)"));
    bCalc->setText(tr("Calc"));

    // The calculator beside Invoice Vat comes before the lines, as it stands.
    Editor->Arrange({{tr("Invoice &Number"), eInvoiceNumber},
                     {tr("Invoice &Date"), DBDateEdit1},
                     {tr("&Order Number"), cbOrders, bCopy}},
                    {{tr("&Vendor Name"), eVendorName},
                     {tr("O&rder Amount"), eOrderAmount},
                     {tr("Invoi&ce Net"), eInvNet},
                     {tr("Invoic&e Vat"), eInvVat, bCalc}},
                    false);
    auto *layout = new QVBoxLayout(GroupBox1);
    layout->addWidget(Editor);
}

void TFmInvoice::buildCommands()
{
    tbLines = new QToolButton(TB97);
    tbLines->setObjectName(QStringLiteral("tbLines"));
    tbLines->setText(tr("Invoice Lines"));
    tbLines->setToolTip(tr("Add or remove invoice lines"));
    tbLines->setMenu(Editor->pmLines);
    tbLines->setPopupMode(QToolButton::InstantPopup);
    const QList<QAction *> bar = TB97->actions();
    // tbLines and a separator go before the bar's last action, or to the end when the bar is
    // empty; the separator is inserted second, so it lands between tbLines and that action.
    QAction *before = bar.isEmpty() ? nullptr : bar.last();
    TB97->insertWidget(before, tbLines);
    TB97->insertSeparator(before);
}

bool TFmInvoice::LinesMayChange() const
{
    return CanModify() && CanAdd();
}

void TFmInvoice::RightsApplied()
{
    // The same rule LinesMayChange applies: writing needs both the right to modify and the right
    // to add.
    const bool write = CanModify() && CanAdd();
    for (QWidget *w : std::initializer_list<QWidget *>{bCopy, bCalc, tbLines})
        w->setEnabled(write);
    Editor->AddInvoiceLines1->setEnabled(write);
    Editor->RemoveInvoiceLine1->setEnabled(write);
    Editor->SetLinesEditable(write);
    // Import also depends on rights, so it is re-evaluated after them.
    UpdateCopyButton();
}

void TFmInvoice::FillOrderList()
{
    TPList orders;
    DmInvoice()->OpenOrderList(orders);
    // Each order's amount reads as money, as the amounts beside the list do.
    for (TPListItem &order : orders)
        if (order.Texts.size() > 1 && !order.Texts[1].isEmpty())
            order.Texts[1] = formatFloat(Editor->PriceFormat(), order.Texts[1].toDouble());
    kit::FillComboGrid(cbOrders, orders, {tr("Order Number"), tr("Order Amt")});
}

void TFmInvoice::StartNew()
{
    // The rollback resets FStarting on every exit, exceptions included.
    QScopedValueRollback<bool> starting(FStarting, true);
    TDmInvoice *dm = DmInvoice();
    Editor->ClearOrder();
    FillOrderList();
    dm->StartNewInvoice();
    Editor->BindLines();
    // A blank invoice is nothing to save yet.
    SetEditState(false);
    UpdateCopyButton();
}

void TFmInvoice::cbOrdersChange(int key)
{
    UpdateCopyButton();
    // A key of 0 or less means no order is chosen; the import button was still updated above so
    // that it reflects the empty choice.
    if (key <= 0 || FClosing)
        return;
    try {
        DmInvoice()->SetInvoiceOrder(key);
    } catch (const Failure &e) {
        // When the order is refused, the error is shown, the list of orders is read again, and the
        // order is not shown.
        kit::showError(e.message());
        FillOrderList();
        return;
    }
    Editor->ShowOrder();
}

void TFmInvoice::UpdateCopyButton()
{
    TDmInvoice *dm = DmInvoice();
    // DmInvoice is null once the screen has closed, and grid signals can still arrive here.
    if (!dm)
        return;
    // The import is offered for an invoice without lines whose order is chosen.
    const bool chosen = cbOrders->selectedKey() > 0;
    const bool noLines = gInvoiceLines->gridModel()->rowCount() == 0;
    // For example, with order 57 chosen and an empty grid, Import is enabled only if the user may
    // both modify and add.
    bCopy->setEnabled(chosen && noLines && CanModify() && CanAdd());
}

bool TFmInvoice::ValidateData()
{
    return RunChecks([this] {
        RequireText(this, eInvoiceNumber, tr("Must enter Invoice Number"));
        // RequireCondition fails when its first argument is true; a date that is null and one that
        // is only blanks both count as missing.
        RequireCondition(DBDateEdit1->isNull() || DBDateEdit1->text().trimmed().isEmpty(), this,
                         DBDateEdit1, tr("Must enter Invoice Date"));
        // Only a chosen key above 0 counts as an order, matching cbOrdersChange and
        // UpdateCopyButton.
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
        // The list is refilled so that the order which has gone drops out of it.
        FillOrderList();
        return false;
    }
    // Totals are brought up to date before the close question, which compares invoice and order
    // values.
    dm->RecalcInvoiceTotals();
    const TCloseResult result = Editor->SaveClosingInvoice();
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
    // After a completed save the screen moves straight on to a fresh invoice.
    StartNew();
}

void TFmInvoice::bCancelClick()
{
    // The base handler runs first; the data module may already be gone afterwards, hence the null
    // check.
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
    // Without a chosen order or the right to modify, there is nothing to import.
    if (key <= 0 || !CanModify())
        return;
    DmInvoice()->CopyOrderLines(key);
    // Importing lines counts as a change to save; UpdateCopyButton then disables Import because
    // the grid is no longer empty.
    SetEditState(true);
    UpdateCopyButton();
}

void TFmInvoice::bCalcClick()
{
    if (!CanModify() || !CanAdd())
        return;
    TInvoice &invoice = DmInvoice()->Invoice();
    double value = invoice.VatTotal();
    // The calculator starts from the current Vat total; false means the user cancelled, and the
    // total is kept.
    if (!TFmCalculator::Execute(value, this))
        return;
    try {
        // The result is put through Currency before it is stored; SetVatTotal can refuse it with a
        // Failure, which is shown and leaves the total as it was.
        invoice.SetVatTotal(Currency::fromDouble(value).toDouble());
    } catch (const Failure &e) {
        kit::showError(e.message());
    }
}

bool TFmInvoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eInvVat && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Exactly Ctrl: Ctrl+Shift+K and Ctrl+Alt+K are left alone.
        if (key->key() == Qt::Key_K &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            bCalcClick();
            // Returning true consumes the key, so the Vat field never receives it.
            return true;
        }
    }
    return TFmBaseChild::eventFilter(watched, event);
}

void TFmInvoice::FormClose()
{
    // FClosing is set before Unbind, so signals fired while unbinding are ignored.
    FClosing = true;
    Editor->Unbind();
    TFmBaseChild::FormClose();
}
