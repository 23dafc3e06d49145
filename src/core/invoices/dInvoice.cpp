/*
 * Serves the invoice screen: one TInvoice with its lines and order, all on this module's own
 * transaction, TMain, plus invoice and order lists. The invoice and its lines are posted but left
 * uncommitted until SaveInvoice or a close of the order commits them; CancelChanges rolls
 * everything back. Closing an order runs postPending, sets a savepoint, locks the order's row and
 * compares it with FAsked, the snapshot taken when the close question was asked. When they agree
 * it flags the order and commits; otherwise it rolls back to the savepoint and either fails or
 * asks the question again.
 */
#include "dInvoice.h"

#include "base/Currency.h"
#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "base/OrderNumber.h"
#include "base/Seam.h"
#include "data/FailureWords.h"
#include "data/cSetup.h"
#include "data/cSimpleData.h"
#include "fb/Attachment.h"
#include "fb/FbError.h"
#include "orders/cOrders.h"

#include <firebird/Interface.h>

namespace {

// The characters an invoice number holds.
constexpr int InvoiceNumberSize = 30;

// Ids are bound to query parameters as qlonglong.
QVariant id(qint64 value)
{
    return QVariant::fromValue<qlonglong>(value);
}

// Marks the point in TMain after the invoice and its lines are posted, so the order's lock and
// flags can be undone alone.
const QString OrderSavepoint = QStringLiteral("invoice_order_flags");

// Another transaction holds the row, or held it and committed while this one waited.
bool isLockConflict(const fb::FbError &e)
{
    const long code = e.gdsCode();
    return code == isc_deadlock || code == isc_update_conflict || code == isc_lock_conflict ||
           code == isc_lock_timeout;
}

} // namespace

TDmInvoice::TDmInvoice(QObject *owner) : TDmInvoice(owner, DM->DB) {}

TDmInvoice::TDmInvoice(QObject *owner, fb::Attachment &db)
    : TDmBase(owner, db), FDb(db), FInvoice(this, Context())
{}

TDmInvoice::~TDmInvoice() = default;

// Fills a list through whichever TDM list member is given, on this module's transaction.
TPList TDmInvoice::list(void (TDM::*fill)(TPList &, fb::Transaction &))
{
    TPList result;
    (DM->*fill)(result, TMain);
    return result;
}

TPList TDmInvoice::InvoiceListByDate(const QDateTime &from, const QDateTime &to)
{
    TPList result;
    DM->InvoiceListByDate(result, TMain, from, to);
    return result;
}

TPList TDmInvoice::InvoiceListByVendor(qint64 vendorId)
{
    TPList result;
    DM->InvoiceListByVendor(result, TMain, id(vendorId));
    return result;
}

TPList TDmInvoice::InvoiceListByNumberPrefix(const QString &prefix)
{
    TPList result;
    // A prefix longer than any invoice number can match nothing, so the query is not run and the
    // list stays empty.
    if (prefix.size() > InvoiceNumberSize)
        return result;
    DM->FillList(
        QStringLiteral("select i_id, i_invoice_number from invoices "
                       "where i_invoice_number starting with :1 order by i_invoice_number"),
        result, TMain, {QStringLiteral("s")}, {prefix});
    return result;
}

const TPrefixMatches &TDmInvoice::InvoiceNumberQuery()
{
    // A function-local static: built on first use and shared by every TDmInvoice.
    static const TPrefixMatches query(
        QStringLiteral("select i.i_id, i.i_invoice_number, v.v_name from invoices i "
                       "left join vendors v on v.v_id = i.i_vendor_id "
                       "where i.i_invoice_number starting with :1 order by i.i_invoice_number"),
        InvoiceNumberSize);
    return query;
}

TMatchPage TDmInvoice::InvoiceNumberMatches(const QString &prefix)
{
    return InvoiceNumberQuery().Run(TMain, prefix);
}

QString TDmInvoice::PriceFormat()
{
    // The setup is read at each call, so each amount formatted in a message reads it again.
    TSetup setup(nullptr, Context());
    return setup.PriceFormat();
}

void TDmInvoice::StartNewInvoice()
{
    // A new or reopened invoice drops the close-question snapshot, so closeAndSave does not
    // compare against another invoice's order.
    FAsked.reset();
    FInvoice.NewInvoice();
}

void TDmInvoice::OpenInvoice(qint64 invoiceId)
{
    FAsked.reset();
    FInvoice.LoadInvoice(invoiceId);
}

bool TDmInvoice::FindInvoice(const QString &number)
{
    return FInvoice.FindInvoiceByNumber(number);
}

void TDmInvoice::SetInvoiceOrder(qint64 orderId)
{
    FInvoice.SetOrderId(orderId);
    // Order() reads the order for the id just set; an empty data set means its row is gone.
    TOrder &order = FInvoice.Order();
    if (order.Data()->IsEmpty())
        throw Failure(QStringLiteral("The order chosen is no longer in the database: another "
                                     "workstation has deleted it. Choose another order."));
    // The invoice's vendor always follows its order's vendor.
    FInvoice.SetInvoiceVendorId(order.VendorId());
}

double TDmInvoice::RecalcInvoiceTotals()
{
    try {
        TInvoiceLines &lines = FInvoice.Lines();
        TData *data = lines.Data();
        // Until the current line has its invoice and VAT code there is nothing worth posting or
        // summing, and the totals are reported as 0.
        if (!data->Active() || data->IsEmpty() ||
            data->FieldByName(QStringLiteral("il_invoice_id")).IsNull() ||
            data->FieldByName(QStringLiteral("il_vate_rate_id")).IsNull())
            return 0;
        // A line is typed cell by cell, its VAT code before its account and job codes:
        // the codes it still lacks are asked for when the next line is added or the
        // invoice is saved, not while the user is on the way to their cells.
        lines.SaveAwaitingCodes();
        const qint64 invoiceId = lines.LineInvoiceId();
        // The sums come from the database after the post, so the current line's new amount is
        // counted.
        const double net = lines.LinesNetSum(invoiceId);
        FInvoice.SetNetTotal(net);
        FInvoice.SetVatTotal(lines.LinesVatSum(invoiceId));
        // Only the net is returned; a Failure is shown and gives 0, with the totals unchanged.
        return net;
    } catch (const Failure &e) {
        kit::showError(FailureWords::text(e));
        return 0;
    }
}

void TDmInvoice::RecalcTotalsFromLines()
{
    // The invoice's own id is used, not the current line's, so after the last line is removed the
    // sums are those of no lines, 0.
    const qint64 invoiceId = FInvoice.InvoiceId();
    TInvoiceLines &lines = FInvoice.Lines();
    FInvoice.SetNetTotal(lines.LinesNetSum(invoiceId));
    FInvoice.SetVatTotal(lines.LinesVatSum(invoiceId));
}

bool TDmInvoice::AddLine()
{
    try {
        // The invoice is posted first so it has an id for the new line to carry.
        if (FInvoice.IsEditing())
            FInvoice.Save();
        TInvoiceLines &lines = FInvoice.Lines();
        // Save, not SaveAwaitingCodes: a line still lacking a required code stops a new line from
        // being added.
        if (lines.IsEditing())
            lines.Save();
        lines.New();
        lines.SetLineInvoiceId(FInvoice.InvoiceId());
        return true;
    } catch (const Failure &e) {
        kit::showError(FailureWords::text(e));
        return false;
    }
}

bool TDmInvoice::RemoveLine()
{
    try {
        TInvoiceLines &lines = FInvoice.Lines();
        TData *data = lines.Data();
        if (!data->Active() || data->IsEmpty())
            return false;
        if (data->GetState() == TData::State::Insert) {
            // A line never posted has nothing in the database to delete.
            data->Cancel();
        } else {
            lines.Delete();
        }
        // The totals are read again so the removed line no longer counts.
        RecalcTotalsFromLines();
        return true;
    } catch (const Failure &e) {
        kit::showError(FailureWords::text(e));
        return false;
    }
}

bool TDmInvoice::CopyOrderLines(qint64 orderId)
{
    bool copied = false;
    try {
        // CopyOrderLines shows its own failures and returns false; only a lost connection reaches
        // this handler.
        copied = FInvoice.CopyOrderLines(orderId);
    } catch (const fb::ConnectionLost &e) {
        // Nothing more is asked of a lost connection: the totals wait for the next one.
        kit::showError(QStringLiteral("The order's lines could not be imported.\n") +
                       FailureWords::text(e));
        return false;
    }
    try {
        // Whatever was posted before a failure counts in the totals.
        if (FInvoice.Data()->Active() && !FInvoice.Data()->IsEmpty() &&
            !FInvoice.Data()->FieldByName(QStringLiteral("i_id")).IsNull())
            RecalcTotalsFromLines();
    } catch (const Failure &e) {
        kit::showError(FailureWords::text(e));
        return false;
    }
    // The copy's result is returned even when some lines were posted and counted in the totals.
    return copied;
}

void TDmInvoice::postPending()
{
    // The order is the invoice, then the line being edited with full checks, then every line's
    // codes; each step can throw a Failure.
    if (FInvoice.IsEditing())
        FInvoice.Save();
    TInvoiceLines &lines = FInvoice.Lines();
    if (lines.IsEditing())
        lines.Save();
    // Lines imported without a required code wait for the user to pick it.
    const QStringList missing = lines.LinesMissingCodes();
    if (!missing.isEmpty())
        throw Failure(QStringLiteral("The invoice was not saved: these lines have no code where "
                                     "one is required. Pick the codes, then save again.\n") +
                      missing.join(u'\n'));
}

bool TDmInvoice::SaveInvoice()
{
    try {
        postPending();
        // The commit comes only after every row is posted and checked; on failure the transaction
        // stays open with what was posted.
        DM->CommitWork(TMain);
        return true;
    } catch (const Failure &e) {
        kit::showError(FailureWords::text(e));
        return false;
    }
}

bool TDmInvoice::CloseOrderAndSave(bool partial)
{
    // No question is asked here; a snapshot left from an earlier question is still compared in
    // closeAndSave.
    return closeAndSave(partial) == SaveStep::Saved;
}

TCloseResult TDmInvoice::SaveClosingInvoice(double invoiceNet, double orderValue)
{
    // What the invoice's own checks refuse is said before the question is asked.
    try {
        // closeAndSave runs postPending again; this first run shows a refusal before the dialog
        // opens.
        postPending();
    } catch (const Failure &e) {
        kit::showError(FailureWords::text(e));
        return TCloseResult::NotSaved;
    }
    // Asking also stores the order's current state in FAsked.
    TCloseAnswer answer = AskCloseOrder(invoiceNet, orderValue);
    for (;;) {
        if (!answer.Ok)
            return TCloseResult::Cancelled;
        switch (closeAndSave(answer.Partial)) {
        case SaveStep::Saved:
            return TCloseResult::Saved;
        case SaveStep::Failed:
            return TCloseResult::NotSaved;
        case SaveStep::AskAgain:
            // The order as it is now: its total may have changed as well.
            answer = AskCloseOrder(invoiceNet, OrderInvoicing().Total.toDouble());
            break;
        }
    }
}

TDmInvoice::SaveStep TDmInvoice::closeAndSave(bool partial)
{
    try {
        postPending();
    } catch (const Failure &e) {
        kit::showError(FailureWords::text(e));
        return SaveStep::Failed;
    }
    try {
        // Everything posted before this point survives a rollback to the savepoint; only the
        // order's lock and flags go.
        FDb.executeImmediate(TMain, QStringLiteral("savepoint ") + OrderSavepoint);
    } catch (const Failure &e) {
        kit::showError(FailureWords::text(e));
        return SaveStep::Failed;
    }
    try {
        // Every invoice save of an order takes the order's row first, so of two
        // workstations closing the same order the second reads what the first saved.
        const TOrderInvoicing now = lockOrder();
        // Without a snapshot, the order is closed as it stands now.
        if (FAsked && now != *FAsked) {
            const TOrderInvoicing asked = *FAsked;
            // Nothing was written yet; the lock goes with the savepoint.
            FDb.executeImmediate(TMain, QStringLiteral("rollback to savepoint ") + OrderSavepoint);
            const QString number = asked.OrderNumber;
            if (!now.Found) {
                kit::showError(QStringLiteral("Order %1 was deleted on another workstation after "
                                              "the close question was asked here, so this "
                                              "invoice was not saved. It is still on the "
                                              "screen, to be changed or cancelled.")
                                   .arg(number));
                return SaveStep::Failed;
            }
            // An order that was still open when asked but is closed now fails rather than being
            // asked again.
            if (now.Closed() && !asked.Closed()) {
                kit::showError(QStringLiteral("Order %1 was invoiced in full on another "
                                              "workstation after the close question was asked "
                                              "here: its other invoices now come to %2. This "
                                              "invoice was not saved. It is still on the "
                                              "screen, to be changed or cancelled.")
                                   .arg(number, amount(now.OtherNet)));
                return SaveStep::Failed;
            }
            // Any other difference from the snapshot leads to the question being asked again.
            kit::showWarning(QStringLiteral("Another workstation saved an invoice of order %1, "
                                            "or changed the order, after the close question "
                                            "was asked here, so nothing was saved yet. The "
                                            "question is asked again with the order as it is "
                                            "now: Previously Paid %2.")
                                 .arg(number, amount(now.OtherNet)));
            return SaveStep::AskAgain;
        }
        TOrder &order = FInvoice.Order();
        order.SetInvoiced(true);
        order.SetPartial(partial);
        order.SetInvoiceDate(QDateTime::currentDateTime());
        order.Save();
        // One commit holds the invoice, its lines and the order's flags; the snapshot is dropped
        // only once the commit succeeded.
        DM->CommitWork(TMain);
        FAsked.reset();
        return SaveStep::Saved;
    } catch (const Failure &e) {
        // The order's flags go again; the invoice and its lines stay posted and
        // pending, to be corrected and saved again or cancelled.
        QString undo;
        // Unposted order edits are cancelled first; the rollback then drops any posted flags and
        // the row lock.
        try {
            TOrder &order = FInvoice.Order();
            if (order.IsEditing())
                order.Data()->Cancel();
            FDb.executeImmediate(TMain, QStringLiteral("rollback to savepoint ") + OrderSavepoint);
        } catch (const Failure &f) {
            // When the undo fails too, its reason is added to the message.
            undo = QStringLiteral("\nThe order's changes could not be undone either (%1): cancel "
                                  "this invoice before saving another.")
                       .arg(f.message());
        }
        kit::showError(QStringLiteral("The invoice was not saved and the order was left as it "
                                      "was.\n") +
                       FailureWords::text(e) + undo);
        return SaveStep::Failed;
    }
}

TOrderInvoicing TDmInvoice::lockOrder()
{
    // A wait for another workstation's save ends in a conflict once that save
    // commits; read again, its invoice is then seen.
    constexpr int Attempts = 3;
    // Each attempt retries at once. Example: conflicts on attempts 1 and 2 read again; a conflict
    // on attempt 3 becomes the Failure; any other database error is rethrown on the first attempt.
    for (int attempt = 1;; ++attempt) {
        try {
            // The locked read holds the order's row in TMain until a commit or a rollback to the
            // savepoint.
            return readOrderInvoicing(true);
        } catch (const fb::FbError &e) {
            if (!isLockConflict(e))
                throw;
            if (attempt == Attempts)
                throw Failure(QStringLiteral("Another workstation is saving an invoice of this "
                                             "order or changing the order at this moment: save "
                                             "again in a moment."));
        }
    }
}

TOrderInvoicing TDmInvoice::OrderInvoicing()
{
    return readOrderInvoicing(false);
}

TOrderInvoicing TDmInvoice::readOrderInvoicing(bool lock)
{
    TOrderInvoicing state;
    const qint64 orderId = FInvoice.OrderId();
    // The same select serves both the plain read and the locked one, which adds a clause.
    std::unique_ptr<TSimpleData> order = FInvoice.OpenQuery(
        QStringLiteral("select o_order_number, o_invoiced, o_partial, o_total_amt from orders "
                       "where o_id = :1") +
            (lock ? QStringLiteral(" with lock") : QString()),
        {id(orderId)}, {"n"});
    order->Execute();
    // With no order row, Found stays false and the other fields keep their defaults; the other
    // invoices are still counted.
    if (order->RecordCount() > 0) {
        state.Found = true;
        state.OrderNumber = order->Field(0).AsString();
        // The flags hold true only as "T"; any other value, null included, is false.
        state.Invoiced = order->Field(1).AsString() == QLatin1String("T");
        state.Partial = order->Field(2).AsString() == QLatin1String("T");
        state.Total =
            order->Field(3).IsNull() ? Currency() : Currency::fromDouble(order->Field(3).AsFloat());
    }
    FInvoice.CloseQuery(std::move(order));
    std::unique_ptr<TSimpleData> others =
        FInvoice.OpenQuery(QStringLiteral("select count(*), sum(i_net_total) from invoices "
                                          "where i_order_id = :1 and i_id <> :2"),
                           {id(orderId), id(FInvoice.InvoiceId())}, {"n", "n"});
    others->Execute();
    state.OtherInvoices = int(others->Field(0).AsInteger());
    // The sum is null when there are no other invoices, and reads as zero.
    state.OtherNet =
        others->Field(1).IsNull() ? Currency() : Currency::fromDouble(others->Field(1).AsFloat());
    FInvoice.CloseQuery(std::move(others));
    return state;
}

QString TDmInvoice::amount(Currency value)
{
    return formatFloat(PriceFormat(), value.toDouble());
}

void TDmInvoice::CancelChanges()
{
    // The rollback takes the posted invoice, its lines and any order flags together.
    FAsked.reset();
    DM->RollbackWork(TMain);
}

bool TDmInvoice::IsNotExported()
{
    TData *data = FInvoice.Data();
    // With no invoice loaded, it counts as not exported.
    if (!data->Active() || data->IsEmpty())
        return true;
    return data->FieldByName(QStringLiteral("i_export_batch")).IsNull();
}

TCloseAnswer TDmInvoice::AskCloseOrder(double invoiceNet, double orderValue)
{
    if (!CloseOrderDialog)
        throw Failure(QStringLiteral("The close question cannot be asked here."));
    // The snapshot is read without a lock; closeAndSave compares it with the state read under the
    // lock.
    FAsked = OrderInvoicing();
    TCloseQuestion question;
    question.OrderValue = orderValue;
    question.InvoiceValue = invoiceNet;
    // Previously Paid comes from the snapshot; the order's value comes from the caller.
    question.PreviouslyPaid = FAsked->OtherNet.toDouble();
    return CloseOrderDialog(question);
}

void TDmInvoice::OpenOrderList(TPList &list)
{
    // Lists authorised orders whose invoiced flag is not "T", or that were invoiced in part; the
    // "T" is bound to every :1, and the sort follows OrderNumber::sqlOrder.
    DM->FillOrderList(QStringLiteral("select o_id, o_order_number, o_total_amt from   orders "
                                     "where  (o_invoiced <> :1 or    (o_invoiced = :1 and "
                                     "o_partial = :1)) and   o_authorised = :1 order by ") +
                          OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
                      list, TMain, {QStringLiteral("s")}, {QStringLiteral("T")});
}

void TDmInvoice::InvoiceListByJobCode(TPList &list, qint64 jobCodeId)
{
    // distinct lists an invoice once, however many of its lines carry the job code.
    DM->FillList(QStringLiteral("select distinct i.i_id, i_invoice_number "
                                "from invoices i, invoice_lines il "
                                "where i.i_id = il.il_invoice_id and   il.il_job_code_id = :1"),
                 list, TMain, {QStringLiteral("n")}, {id(jobCodeId)});
}

bool TDmInvoice::OrderOpenForInvoicing(qint64 orderId)
{
    std::unique_ptr<TSimpleData> query = FInvoice.OpenQuery(
        QStringLiteral("select count(*) from orders where o_id = :1 and o_authorised = :2 and "
                       "(o_invoiced <> :2 or o_invoiced is null or o_partial = :2)"),
        {id(orderId), QStringLiteral("T")}, {"n", "s"});
    query->Execute();
    const bool open = query->Field(0).AsInteger() > 0;
    FInvoice.CloseQuery(std::move(query));
    return open;
}
