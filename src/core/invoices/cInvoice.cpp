/*
 * Holds the invoice business objects. TInvoiceLines edits invoice_lines rows and sums their net
 * and VAT; TInvoice edits invoices, checks their numbers, stamps them into export batches and
 * copies an order's lines into its own. Both rest on TCBOBase: they read and write columns by name
 * through Get and Set, and save through its Save once their own checks pass. TInvoice keeps its
 * lines, its order and the prepared export stamp as owned objects, made on first use and reused
 * after that. Copying an order saves the invoice first, then posts each line without requiring
 * codes, and afterwards warns of any lines still lacking one.
 */
#include "cInvoice.h"

#include "base/Currency.h"
#include "base/Failure.h"
#include "base/Seam.h"
#include "data/FailureWords.h"
#include "data/cSetup.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "orders/cOrders.h"
#include "reference/cVatRate.h"

#include <cmath>
#include <firebird/Interface.h>
#include <vector>

namespace {

QVariant id(qint64 value)
{
    // Wraps a key as a 64-bit QVariant, the form in which every key parameter and id setter here
    // passes it.
    return QVariant::fromValue<qlonglong>(value);
}

// A single-value sum read as money: NULL (no rows) is 0, and the database's
// floating sum loses its drift (ten lines of 0.70 are 7, not 7.000000000000001).
double amountOf(const TFieldValue &value)
{
    if (value.IsNull())
        return 0;
    return Currency::fromDouble(value.AsFloat()).toDouble();
}

// The VAT code given to every line copied from an order; its id is looked up by this code.
const QString StandardRate = QStringLiteral("SR");

} // namespace

// --- TInvoiceLines -------------------------------------------------------------------------

TInvoiceLines::TInvoiceLines(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::InvoiceLines);
}

qint64 TInvoiceLines::LineInvoiceId()
{
    return Get(QStringLiteral("il_invoice_id")).AsInteger();
}

void TInvoiceLines::SetLineInvoiceId(qint64 value)
{
    Set(QStringLiteral("il_invoice_id"), id(value));
}

void TInvoiceLines::SetLineVatRateId(qint64 value)
{
    // The column is spelled il_vate_rate_id in the table, and the join in LoadInvoiceLines and the
    // VAT sums use that same spelling.
    Set(QStringLiteral("il_vate_rate_id"), id(value));
}

void TInvoiceLines::SetLineAccountCodeId(qint64 value)
{
    Set(QStringLiteral("il_account_code_id"), id(value));
}

void TInvoiceLines::SetLineJobCodeId(qint64 value)
{
    Set(QStringLiteral("il_job_code_id"), id(value));
}

void TInvoiceLines::SetLineDesc(const QString &value)
{
    Set(QStringLiteral("il_desc"), value);
}

void TInvoiceLines::SetLineItemCode(const QString &value)
{
    Set(QStringLiteral("il_item_code"), value);
}

void TInvoiceLines::SetLineAmount(double value)
{
    // Rounded to money on the way in, so the stored amount has no more decimals than Currency
    // keeps.
    Set(QStringLiteral("il_amount"), Currency::fromDouble(value).toDouble());
}

void TInvoiceLines::SetVatCode(const QString &code)
{
    // The VAT code's text goes in il_hold, beside the id that SetLineVatRateId stores.
    Set(QStringLiteral("il_hold"), code);
}

void TInvoiceLines::SetAccountCode(const QString &code)
{
    // The account code's text goes in il_hold2, beside the id that SetLineAccountCodeId stores.
    Set(QStringLiteral("il_hold2"), code);
}

void TInvoiceLines::SetJobCode(const QString &code)
{
    // The job code's text goes in il_hold3, beside the id that SetLineJobCodeId stores.
    Set(QStringLiteral("il_hold3"), code);
}

void TInvoiceLines::New()
{
    TCBOBase::New();
    // A fresh line starts at 0 rather than NULL, so a line saved without a typed amount still
    // holds a number.
    Set(QStringLiteral("il_amount"), 0.0);
}

void TInvoiceLines::Save()
{
    save(true);
}

void TInvoiceLines::SaveAwaitingCodes()
{
    // Unlike Save, this posts a line even when a code the setup requires is missing; the lines
    // copied from an order take this path.
    save(false);
}

QStringList TInvoiceLines::LinesMissingCodes()
{
    // Gives one text per line that lacks a required account or job code. It is empty when the data
    // set is closed or when neither code is required.
    QStringList named;
    TData *data = Data();
    const TBOContext given = Context();
    if (!data->Active() || (!given.UseAccCode && !given.UseJobCode))
        return named;
    // The lines of one invoice are few: all of them are looked at.
    data->FetchAll();
    const int desc = data->FieldIndex(QStringLiteral("il_desc"));
    const int account = data->FieldIndex(QStringLiteral("il_account_code_id"));
    const int job = data->FieldIndex(QStringLiteral("il_job_code_id"));
    // The row being edited or inserted is read from its unposted buffer, so codes picked in the
    // grid but not yet posted count.
    const bool editing =
        data->GetState() == TData::State::Edit || data->GetState() == TData::State::Insert;
    for (int row = 0; row < data->RecordCount(); ++row) {
        const bool current = editing && row == data->RecNo();
        const auto at = [&](int column) {
            return current ? data->CurrentValue(column) : data->Value(row, column);
        };
        const auto lacks = [&](int column) {
            const QVariant v = at(column);
            // An id of 0 counts as missing, as does NULL, matching the test in save.
            return !v.isValid() || v.isNull() || v.toLongLong() == 0;
        };
        QStringList codes;
        if (given.UseAccCode && lacks(account))
            codes << QStringLiteral("Account Code");
        if (given.UseJobCode && lacks(job))
            codes << QStringLiteral("Job Code");
        if (codes.isEmpty())
            continue;
        const QString text = at(desc).toString().simplified();
        named << QStringLiteral("%1: no %2")
                     .arg(text.isEmpty() ? QStringLiteral("line %1").arg(row + 1)
                                         : u'"' + text + u'"',
                          codes.join(QStringLiteral(" and no ")));
    }
    return named;
}

void TInvoiceLines::save(bool requireCodes)
{
    // When the line is not being edited, nothing is saved and no check runs.
    if (!IsEditing())
        return;
    const auto missing = [this](const char *field) {
        const TFieldValue value = Get(QString::fromLatin1(field));
        // Both NULL and 0 count as no code.
        return value.IsNull() || value.AsInteger() == 0;
    };
    QString message;
    // An amount typed into the grid may carry more decimals than money has, and one
    // beyond any real invoice is a slip of the keyboard.
    const TFieldValue amount = Get(QStringLiteral("il_amount"));
    if (!amount.IsNull()) {
        const double value = amount.AsFloat();
        // Written as !(x < 1e12) so that a NaN amount is refused too, since every comparison with
        // NaN is false.
        if (!(std::abs(value) < 1e12))
            message = QStringLiteral("The amount %1 is too large: a line amount must stay below "
                                     "1,000,000,000,000. Cannot Save!")
                          .arg(QString::number(value, 'f', 4));
        else
            Data()
                ->FieldByName(QStringLiteral("il_amount"))
                .SetValue(Currency::fromDouble(value).toDouble());
    }
    // Each later check overwrites the message, so only the last failure is reported: a missing job
    // code hides a missing account code and a too-large amount.
    if (requireCodes && Context().UseAccCode && missing("il_account_code_id"))
        message = QStringLiteral("Account Code is missing. Cannot Save!");
    if (requireCodes && Context().UseJobCode && missing("il_job_code_id"))
        message = QStringLiteral("Job Code is missing. Cannot Save!");
    if (!message.isEmpty())
        throw Failure(message);
    TCBOBase::Save();
}

void TInvoiceLines::LoadInvoiceLines(qint64 invoiceId)
{
    // Because of the inner join, a line whose il_vate_rate_id matches no vat_rate row is left out.
    // The outer joins keep lines without account or job codes, whose code columns come back NULL.
    Load(QStringLiteral("select il.*, jc.jc_code, ac.ac_code, vr.vr_code, vr.vr_rate "
                        "from invoice_lines il "
                        "  inner join vat_rate vr on (il.il_vate_rate_id = vr.vr_id) "
                        "  left outer join account_codes ac on (il.il_account_code_id = ac.ac_id) "
                        "  left outer join job_codes jc on (il.il_job_code_id = jc.jc_id) "
                        "where il.il_invoice_id = :1"),
         {id(invoiceId)}, {"n"});
}

double TInvoiceLines::LinesNetSum()
{
    // Sums the lines of the current line's invoice. Unlike the overload that takes a key, the
    // result does not pass through amountOf.
    return SelectValue(QStringLiteral("select sum(il_amount) il_amount from invoice_lines "
                                      "where  il_invoice_id = :1"),
                       {id(LineInvoiceId())}, {"n"})
        .toDouble();
}

double TInvoiceLines::LinesVatSum()
{
    // The VAT is computed in the database as each amount times its rate's vr_rate, then summed: a
    // line of 100 with vr_rate r adds 100·r.
    return SelectValue(QStringLiteral("select sum(il.il_amount * vr.vr_rate) vat "
                                      "from invoice_lines il, vat_rate vr "
                                      "where il_invoice_id = :1 and il.il_vate_rate_id = vr.vr_id"),
                       {id(LineInvoiceId())}, {"n"})
        .toDouble();
}

// Sums any invoice by key without loading it, and rounds the result through amountOf.
double TInvoiceLines::LinesNetSum(qint64 invoiceId)
{
    std::unique_ptr<TSimpleData> query = OpenQuery(
        QStringLiteral("select sum(il_amount) from invoice_lines where il_invoice_id = :1"),
        {id(invoiceId)}, {"n"});
    query->Execute();
    const double sum = amountOf(query->Field(0));
    // The query's ownership goes back to the base through CloseQuery once the sum has been read.
    CloseQuery(std::move(query));
    return sum;
}

double TInvoiceLines::LinesVatSum(qint64 invoiceId)
{
    std::unique_ptr<TSimpleData> query =
        OpenQuery(QStringLiteral("select sum(il.il_amount * vr.vr_rate) "
                                 "from invoice_lines il, vat_rate vr "
                                 "where il_invoice_id = :1 and il.il_vate_rate_id = vr.vr_id"),
                  {id(invoiceId)}, {"n"});
    query->Execute();
    const double sum = amountOf(query->Field(0));
    CloseQuery(std::move(query));
    return sum;
}

// --- TInvoice ------------------------------------------------------------------------------

TInvoice::TInvoice(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::Invoices);
}

TInvoice::~TInvoice() = default;

qint64 TInvoice::InvoiceId()
{
    return Get(QStringLiteral("i_id")).AsInteger();
}

qint64 TInvoice::OrderId()
{
    return Get(QStringLiteral("i_order_id")).AsInteger();
}

void TInvoice::SetOrderId(qint64 value)
{
    Set(QStringLiteral("i_order_id"), id(value));
}

qint64 TInvoice::InvoiceVendorId()
{
    return Get(QStringLiteral("i_vendor_id")).AsInteger();
}

void TInvoice::SetInvoiceVendorId(qint64 value)
{
    Set(QStringLiteral("i_vendor_id"), id(value));
}

QString TInvoice::InvoiceNumber()
{
    return Get(QStringLiteral("i_invoice_number")).AsString();
}

void TInvoice::SetInvoiceNumber(const QString &value)
{
    // An empty number is stored as NULL, so Save's check for a missing invoice number catches it.
    Set(QStringLiteral("i_invoice_number"), value.isEmpty() ? QVariant() : QVariant(value));
}

double TInvoice::NetTotal()
{
    return Get(QStringLiteral("i_net_total")).AsFloat();
}

void TInvoice::SetNetTotal(double value)
{
    Set(QStringLiteral("i_net_total"), value);
}

double TInvoice::VatTotal()
{
    return Get(QStringLiteral("i_vat_total")).AsFloat();
}

void TInvoice::SetVatTotal(double value)
{
    Set(QStringLiteral("i_vat_total"), value);
}

double TInvoice::GrossTotal()
{
    // Computed from the two stored totals; there is no column for it here.
    return NetTotal() + VatTotal();
}

QDateTime TInvoice::CreatedDate()
{
    return Get(QStringLiteral("i_date")).AsDateTime();
}

void TInvoice::SetCreatedDate(const QDateTime &value)
{
    Set(QStringLiteral("i_date"), value);
}

QDateTime TInvoice::ReceivedDate()
{
    return Get(QStringLiteral("i_received_date")).AsDateTime();
}

void TInvoice::SetReceivedDate(const QDateTime &value)
{
    Set(QStringLiteral("i_received_date"), value);
}

QString TInvoice::ExportBatch()
{
    return Get(QStringLiteral("i_export_batch")).AsString();
}

void TInvoice::NewInvoice()
{
    TCBOBase::New();
    // A new invoice is taken as received now; i_date is left for the caller to set.
    SetReceivedDate(QDateTime::currentDateTime());
}

void TInvoice::LoadInvoice(qint64 invoiceId)
{
    Load(QStringLiteral("select * from invoices where i_id = :1"), {id(invoiceId)}, {"n"});
}

bool TInvoice::FindInvoiceByNumber(const QString &number)
{
    // A number longer than the 30-character column can match no invoice, so it is refused before
    // any query runs.
    if (!FitsColumn(number, 30))
        return false;
    const std::optional<QVariant> found = FindValue(
        QStringLiteral("select * from invoices where i_invoice_number = :1"), {number}, {"s"});
    if (!found)
        return false;
    // The value found is taken as the invoice's key, and the invoice is then loaded in full.
    LoadInvoice(found->toLongLong());
    return true;
}

void TInvoice::LoadUnexportedInvoices()
{
    // The join to orders leaves out any invoice with no matching order.
    Load(QStringLiteral("select i.*, o.o_order_number from invoices i, orders o "
                        "where  i.i_order_id = o.o_id and    i_export_batch is null"),
         {}, {});
}

void TInvoice::LoadBatchInvoices(const QString &batchNumber)
{
    // The gross is computed in the query. v_cfacs_code is reached through the order's vendor, not
    // through the invoice's own i_vendor_id.
    Load(QStringLiteral("select i.i_id, o.o_id, o.o_order_number, v.v_cfacs_code, "
                        "i.i_invoice_number, i.i_received_date, i.i_net_total, i.i_vat_total, "
                        "i.i_net_total + i.i_vat_total i_gross, i.i_date, i.i_order_id "
                        "from invoices i, orders o, vendors v "
                        "where i.i_order_id = o.o_id and o.o_vendor_id = v.v_id "
                        "and i.i_export_batch = :1"),
         {batchNumber}, {"s"});
}

bool TInvoice::MarkExported(qint64 invoiceId, const QString &batchNumber)
{
    // Two workstations may offer the same unexported invoice at once: only the stamp
    // that finds the invoice still free may write, so a batch never takes an invoice
    // that another batch already holds. A batch stamps thousands of invoices, so the
    // statement is prepared once.
    if (!FMarkExported) {
        // Made on the first call with this object's database and transaction and kept after that;
        // only the parameters change from one invoice to the next.
        FMarkExported = std::make_unique<TSimpleData>(Database(), Transaction());
        FMarkExported->SetSQL(
            QStringLiteral("update invoices set i_export_batch = :1, i_exported_date = :2 "
                           "where  i_id = :3 and i_export_batch is null"));
    }
    // Each invoice is stamped with the current time as its export date.
    FMarkExported->SetParams({batchNumber, QDateTime::currentDateTime(), id(invoiceId)},
                             {"s", "d", "n"});
    try {
        FMarkExported->Execute();
    } catch (const fb::FbError &e) {
        // Another workstation's batch holds the invoice, saved since this transaction
        // read it or not yet saved: either way it is not this batch's to take.
        const long code = e.gdsCode();
        if (code == isc_deadlock || code == isc_update_conflict || code == isc_lock_conflict ||
            code == isc_lock_timeout)
            return false;
        // Any other database error is passed on unchanged.
        throw;
    }
    // No row updated means the invoice was already in a batch or its key matched nothing; either
    // way the result is false.
    return FMarkExported->Statement().affectedRecords() > 0;
}

double TInvoice::OtherInvoicesNet(qint64 orderId)
{
    // The current invoice is left out, so the sum covers only the order's other invoices, whatever
    // this one's unsaved net is.
    std::unique_ptr<TSimpleData> query =
        OpenQuery(QStringLiteral("select sum(i_net_total) from invoices "
                                 "where i_order_id = :1 and    i_id <> :2"),
                  {id(orderId), id(InvoiceId())}, {"n", "n"});
    query->Execute();
    // A NULL sum (no other invoice) is 0; a credit note may well make the sum -1.
    const double net = amountOf(query->Field(0));
    CloseQuery(std::move(query));
    return net;
}

QString TInvoice::OrderHoldingSameNumber()
{
    const TFieldValue number = Get(QStringLiteral("i_invoice_number"));
    const TFieldValue vendor = Get(QStringLiteral("i_vendor_id"));
    // Without a number or a vendor there is nothing to clash with, and the empty result reports no
    // clash.
    if (number.IsNull() || vendor.IsNull())
        return QString();
    std::unique_ptr<TSimpleData> query = OpenQuery(
        QStringLiteral("select first 1 o.o_order_number from invoices i "
                       "left join orders o on o.o_id = i.i_order_id "
                       "where i.i_vendor_id = :1 and i.i_invoice_number = :2 and i.i_id <> :3"),
        {id(vendor.AsInteger()), number.AsString(), id(InvoiceId())}, {"n", "s", "n"});
    query->Execute();
    QString order;
    if (query->RecordCount() > 0)
        order = query->Field(0).IsNull() ? QStringLiteral("(none)") : query->Field(0).AsString();
    CloseQuery(std::move(query));
    return order;
}

void TInvoice::Save()
{
    if (!IsEditing())
        return;
    const auto isNull = [this](const char *field) {
        return Get(QString::fromLatin1(field)).IsNull();
    };
    QString message;
    // The VAT total may be typed over the lines' sum; one beyond any real invoice is a
    // slip of the keyboard, refused as a line amount is.
    const TFieldValue vat = Get(QStringLiteral("i_vat_total"));
    if (!vat.IsNull()) {
        const double value = vat.AsFloat();
        // As in a line's save, a NaN total fails this test too.
        if (!(std::abs(value) < 1e12))
            message = QStringLiteral("The VAT total %1 is too large: an invoice's VAT must stay "
                                     "below 1,000,000,000,000. Cannot Save!")
                          .arg(QString::number(value, 'f', 4));
        else
            Data()
                ->FieldByName(QStringLiteral("i_vat_total"))
                .SetValue(Currency::fromDouble(value).toDouble());
    }
    // Each later check overwrites the message, so with several fields empty only the last one's
    // message is shown; a missing invoice number is reported over all the others.
    if (isNull("i_id"))
        message = QStringLiteral("Primary Key Missing");
    if (isNull("i_order_id"))
        message = QStringLiteral("Please Select an Order before proceeding");
    if (isNull("i_vendor_id"))
        message = QStringLiteral("Vendor was not selected");
    if (isNull("i_invoice_number"))
        message = QStringLiteral("Please enter Invoice Number before proceeding");
    if (!message.isEmpty())
        throw Failure(message);
    // The database refuses the same vendor's number twice; saying which order holds
    // it lets the user find the invoice already recorded.
    const QString holder = OrderHoldingSameNumber();
    if (!holder.isEmpty())
        throw EDuplicateInvoiceNumber(
            QStringLiteral("Invoice number %1 of this vendor is already recorded "
                           "against order %2.")
                .arg(InvoiceNumber(), holder));
    TCBOBase::Save();
}

TInvoiceLines &TInvoice::Lines()
{
    // Made on first need. After that, the lines are reloaded only when the invoice has changed and
    // no line is being edited, so an unposted line is not thrown away.
    if (!FLines) {
        FLines = std::make_unique<TInvoiceLines>(nullptr, Context());
        FLines->LoadInvoiceLines(InvoiceId());
    } else if (InvoiceId() != FLines->LineInvoiceId() && !FLines->IsEditing()) {
        FLines->LoadInvoiceLines(InvoiceId());
    }
    return *FLines;
}

TOrder &TInvoice::Order()
{
    if (!FOrder)
        FOrder = std::make_unique<TOrder>(nullptr, Context());
    // Reloaded on every call unless the order is open and being edited, so edits in progress are
    // kept.
    if (!FOrder->Data()->Active() || !FOrder->IsEditing())
        FOrder->LoadOrder(OrderId());
    return *FOrder;
}

bool TInvoice::CopyOrderLines(qint64 orderId)
{
    try {
        copyLines(orderId);
    } catch (const Failure &e) {
        TInvoiceLines &lines = Lines();
        // The line that failed was never posted: it does not stay behind on screen.
        if (lines.IsEditing())
            lines.Data()->Cancel();
        // Said by the caller, which then asks nothing more of the connection.
        if (dynamic_cast<const fb::ConnectionLost *>(&e))
            throw;
        // A database refusal counts as a duplicate only when it names the vendor-and-number unique
        // constraint.
        const auto *refused = dynamic_cast<const fb::FbError *>(&e);
        const bool duplicate =
            dynamic_cast<const EDuplicateInvoiceNumber *>(&e) ||
            (refused && refused->isUniqueViolation(QStringLiteral("uq_invoices_vendor_number")));
        // The duplicate number is named as the cause only when it is the cause.
        kit::showError((duplicate ? QStringLiteral("Failed to save. You might have a duplicate "
                                                   "invoice number for this vendor.\n")
                                  : QStringLiteral("The order's lines could not be imported.\n")) +
                       FailureWords::text(e));
        // Every failure other than a lost connection is shown here and reported as false rather
        // than passed on.
        return false;
    }
    // The copied lines carry this invoice's key, so Lines() returns them without reloading.
    const QStringList missing = Lines().LinesMissingCodes();
    if (!missing.isEmpty())
        kit::showWarning(QStringLiteral("Every line of the order was imported, but these lines "
                                        "have no code where one is required. Pick the codes "
                                        "before saving the invoice:\n") +
                         missing.join(u'\n'));
    return true;
}

void TInvoice::copyLines(qint64 orderId)
{
    TSetup setup(nullptr, Context());
    TVatRate vatRate(nullptr, Context());
    // A Failure from saving the invoice, such as a missing field or a number already recorded,
    // stops the copy before any line is made.
    Save();
    // Every line takes the same code, so it is looked up once; without it no line
    // could be posted.
    const qint64 vatRateId = vatRate.VatRateIdByCode(StandardRate);
    if (vatRateId == -1)
        throw Failure(QStringLiteral("There is no VAT code \"%1\" for the imported lines: add it "
                                     "under Vat Code Maintenance.")
                          .arg(StandardRate));
    // The code settings come from the setup row here, while LinesMissingCodes and the lines' save
    // read them from Context.
    const bool useAccCode = setup.UseAccCode();
    const bool useJobCode = setup.UseJobCode();
    const qint64 invoiceId = InvoiceId();
    std::unique_ptr<TSimpleData> query =
        OpenQuery(QStringLiteral("select ol_item_desc, ol_item_code, ol_price, "
                                 "ol_account_code_id, ol_job_code_id, ol_hold, ol_hold2 "
                                 "from order_lines where ol_order_id = :1"),
                  {id(orderId)}, {"n"});
    struct OrderLine {
        QString desc, itemCode, accountCode, jobCode;
        qint64 accountId = 0, jobId = 0;
        double price = 0;
    };
    std::vector<OrderLine> copied;
    // All order lines are read and the query is closed before any invoice line is made, so no
    // query stays open while lines are posted.
    query->Execute();
    while (!query->Eof()) {
        // The fields follow the select list: fields 5 and 6 are ol_hold and ol_hold2, which become
        // the account and job code texts.
        copied.push_back({query->Field(0).AsString(), query->Field(1).AsString(),
                          query->Field(5).AsString(), query->Field(6).AsString(),
                          query->Field(3).AsInteger(), query->Field(4).AsInteger(),
                          query->Field(2).AsFloat()});
        query->Next();
    }
    CloseQuery(std::move(query));
    TInvoiceLines &lines = Lines();
    // A large order's lines take their keys in one step rather than one by one.
    lines.Data()->ReserveKeys(int(copied.size()));
    for (const OrderLine &line : copied) {
        lines.New();
        lines.SetLineInvoiceId(invoiceId);
        lines.SetLineDesc(line.desc);
        lines.SetLineItemCode(line.itemCode);
        // An order line without a code leaves the invoice line's id empty (there is
        // no code 0 to refer to), for the user to pick.
        if (useAccCode && line.accountId > 0)
            lines.SetLineAccountCodeId(line.accountId);
        if (useJobCode && line.jobId > 0)
            lines.SetLineJobCodeId(line.jobId);
        // Every line gets the standard rate's id and code, whatever rate the order line held.
        lines.SetLineVatRateId(vatRateId);
        lines.SetVatCode(StandardRate);
        lines.SetAccountCode(line.accountCode);
        lines.SetJobCode(line.jobCode);
        // The price passes through SetLineAmount, so it is rounded to money.
        lines.SetLineAmount(line.price);
        // A line without a required code is copied all the same; the user picks it.
        lines.SaveAwaitingCodes();
    }
}
