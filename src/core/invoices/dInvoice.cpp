#include "dInvoice.h"

#include "base/Currency.h"
#include "base/Failure.h"
#include "base/OrderNumber.h"
#include "base/Seam.h"
#include "data/cSetup.h"
#include "orders/cOrders.h"

namespace {

QVariant id(qint64 value)
{
    return QVariant::fromValue<qlonglong>(value);
}

const QString OrderSavepoint = QStringLiteral("invoice_order_flags");

} // namespace

TDmInvoice::TDmInvoice(QObject *owner) : TDmBase(owner), FInvoice(this, &DM->DB, &TMain) {}

TDmInvoice::~TDmInvoice() = default;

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

QString TDmInvoice::PriceFormat()
{
    TSetup setup(nullptr, &DM->DB, &TMain);
    return setup.PriceFormat();
}

void TDmInvoice::StartNewInvoice()
{
    FInvoice.NewInvoice();
}

void TDmInvoice::OpenInvoice(qint64 invoiceId)
{
    FInvoice.LoadInvoice(invoiceId);
}

bool TDmInvoice::FindInvoice(const QString &number)
{
    return FInvoice.FindInvoiceByNumber(number);
}

void TDmInvoice::SetInvoiceOrder(qint64 orderId)
{
    FInvoice.SetOrderId(orderId);
    TOrder &order = FInvoice.Order();
    if (order.Data()->IsEmpty())
        throw Failure(QStringLiteral("The order chosen is no longer in the database: another "
                                     "workstation has deleted it. Choose another order."));
    FInvoice.SetInvoiceVendorId(order.VendorId());
}

double TDmInvoice::RecalcInvoiceTotals()
{
    try {
        TInvoiceLines &lines = FInvoice.Lines();
        TData *data = lines.Data();
        if (!data->Active() || data->IsEmpty() ||
            data->FieldByName(QStringLiteral("il_invoice_id")).IsNull() ||
            data->FieldByName(QStringLiteral("il_vate_rate_id")).IsNull())
            return 0;
        lines.Save();
        const qint64 invoiceId = lines.LineInvoiceId();
        const double net = lines.LinesNetSum(invoiceId);
        FInvoice.SetNetTotal(net);
        FInvoice.SetVatTotal(lines.LinesVatSum(invoiceId));
        return net;
    } catch (const Failure &e) {
        kit::showError(e.message());
        return 0;
    }
}

void TDmInvoice::RecalcTotalsFromLines()
{
    const qint64 invoiceId = FInvoice.InvoiceId();
    TInvoiceLines &lines = FInvoice.Lines();
    FInvoice.SetNetTotal(lines.LinesNetSum(invoiceId));
    FInvoice.SetVatTotal(lines.LinesVatSum(invoiceId));
}

bool TDmInvoice::AddLine()
{
    try {
        if (FInvoice.IsEditing())
            FInvoice.Save();
        TInvoiceLines &lines = FInvoice.Lines();
        if (lines.IsEditing())
            lines.Save();
        lines.New();
        lines.SetLineInvoiceId(FInvoice.InvoiceId());
        return true;
    } catch (const Failure &e) {
        kit::showError(e.message());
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
        RecalcTotalsFromLines();
        return true;
    } catch (const Failure &e) {
        kit::showError(e.message());
        return false;
    }
}

bool TDmInvoice::CopyOrderLines(qint64 orderId)
{
    const bool copied = FInvoice.CopyOrderLines(orderId);
    try {
        // Whatever was posted before a failure counts in the totals.
        if (FInvoice.Data()->Active() && !FInvoice.Data()->IsEmpty() &&
            !FInvoice.Data()->FieldByName(QStringLiteral("i_id")).IsNull())
            RecalcTotalsFromLines();
    } catch (const Failure &e) {
        kit::showError(e.message());
        return false;
    }
    return copied;
}

void TDmInvoice::postPending()
{
    if (FInvoice.IsEditing())
        FInvoice.Save();
    TInvoiceLines &lines = FInvoice.Lines();
    if (lines.IsEditing())
        lines.Save();
}

bool TDmInvoice::SaveInvoice()
{
    try {
        postPending();
        DM->CommitWork(TMain);
        return true;
    } catch (const Failure &e) {
        kit::showError(e.message());
        return false;
    }
}

bool TDmInvoice::CloseOrderAndSave(bool partial)
{
    try {
        postPending();
    } catch (const Failure &e) {
        kit::showError(e.message());
        return false;
    }
    fb::Attachment &db = DM->DB;
    try {
        db.executeImmediate(TMain, QStringLiteral("savepoint ") + OrderSavepoint);
    } catch (const Failure &e) {
        kit::showError(e.message());
        return false;
    }
    try {
        TOrder &order = FInvoice.Order();
        order.SetInvoiced(true);
        order.SetPartial(partial);
        order.SetInvoiceDate(QDateTime::currentDateTime());
        order.Save();
        DM->CommitWork(TMain);
        return true;
    } catch (const Failure &e) {
        // The order's flags go again; the invoice and its lines stay posted and
        // pending, to be corrected and saved again or cancelled.
        QString undo;
        try {
            TOrder &order = FInvoice.Order();
            if (order.IsEditing())
                order.Data()->Cancel();
            db.executeImmediate(TMain, QStringLiteral("rollback to savepoint ") + OrderSavepoint);
        } catch (const Failure &f) {
            undo = QStringLiteral("\nThe order's changes could not be undone either (%1): cancel "
                                  "this invoice before saving another.")
                       .arg(f.message());
        }
        kit::showError(QStringLiteral("The invoice was not saved and the order was left as it "
                                      "was.\n") +
                       e.message() + undo);
        return false;
    }
}

void TDmInvoice::CancelChanges()
{
    DM->RollbackWork(TMain);
}

bool TDmInvoice::IsNotExported()
{
    TData *data = FInvoice.Data();
    if (!data->Active() || data->IsEmpty())
        return true;
    return data->FieldByName(QStringLiteral("i_export_batch")).IsNull();
}

TCloseAnswer TDmInvoice::AskCloseOrder(double invoiceNet, double orderValue)
{
    if (!CloseOrderDialog)
        throw Failure(QStringLiteral("The close question cannot be asked here."));
    TCloseQuestion question;
    question.OrderValue = orderValue;
    question.InvoiceValue = invoiceNet;
    question.PreviouslyPaid = FInvoice.OtherInvoicesNet(FInvoice.OrderId());
    return CloseOrderDialog(question);
}

void TDmInvoice::OpenOrderList(TPList &list)
{
    DM->FillOrderList(QStringLiteral("select o_id, o_order_number, o_total_amt from   orders "
                                     "where  (o_invoiced <> :1 or    (o_invoiced = :1 and "
                                     "o_partial = :1)) and   o_authorised = :1 order by ") +
                          OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
                      list, TMain, {QStringLiteral("s")}, {QStringLiteral("T")});
}

void TDmInvoice::InvoiceListByJobCode(TPList &list, qint64 jobCodeId)
{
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
