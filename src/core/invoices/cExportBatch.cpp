/*
 * Wraps one row of export_batches in the business-object base. Each accessor reads or writes one
 * eb_ column through Get and Set. NewBatch appends a row and numbers it from the key that New
 * leaves in eb_id. BatchInvoices reads the invoices whose i_export_batch carries the batch's
 * number, so the batch must be loaded or numbered before it is called.
 */
#include "cExportBatch.h"

#include "cInvoice.h"

TExportBatch::TExportBatch(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
{
    UseFamily(Catalogue::ExportBatch);
}

TExportBatch::~TExportBatch() = default;

QString TExportBatch::NumberFor(qint64 batchId)
{
    // Worked through: key 5 gives "PXP10005", and key 0 gives "PXP10000".
    return QStringLiteral("PXP") + QString::number(batchId + 10000);
}

qint64 TExportBatch::BatchId()
{
    return Get(QStringLiteral("eb_id")).AsInteger();
}

QString TExportBatch::BatchNumber()
{
    return Get(QStringLiteral("eb_number")).AsString();
}

void TExportBatch::SetBatchNumber(const QString &value)
{
    Set(QStringLiteral("eb_number"), value);
}

double TExportBatch::BatchNetTotal()
{
    return Get(QStringLiteral("eb_net_total")).AsFloat();
}

void TExportBatch::SetBatchNetTotal(double value)
{
    Set(QStringLiteral("eb_net_total"), value);
}

double TExportBatch::BatchVatTotal()
{
    return Get(QStringLiteral("eb_vat_total")).AsFloat();
}

void TExportBatch::SetBatchVatTotal(double value)
{
    Set(QStringLiteral("eb_vat_total"), value);
}

int TExportBatch::BatchInvoiceCount()
{
    return int(Get(QStringLiteral("eb_no_invoices")).AsInteger());
}

void TExportBatch::SetBatchInvoiceCount(int value)
{
    Set(QStringLiteral("eb_no_invoices"), value);
}

void TExportBatch::SetBatchExported(bool value)
{
    // Stored as the letter T or F, not as a boolean value.
    Set(QStringLiteral("eb_exported"), value ? QStringLiteral("T") : QStringLiteral("F"));
}

QDateTime TExportBatch::BatchDate()
{
    return Get(QStringLiteral("eb_date")).AsDateTime();
}

void TExportBatch::NewBatch()
{
    New();
    // The number is derived from the key, so it can only be set once New has filled eb_id.
    SetBatchNumber(NumberFor(BatchId()));
    SetBatchExported(false);
}

void TExportBatch::LoadBatch(qint64 batchId)
{
    Load(QStringLiteral("select * from export_batches where eb_id = :1"),
         {QVariant::fromValue<qlonglong>(batchId)}, {"n"});
}

TInvoice &TExportBatch::BatchInvoices()
{
    // Made once with no owner and kept by the unique_ptr; every call then reloads it for the
    // batch's current number.
    if (!FInvoice)
        FInvoice = std::make_unique<TInvoice>(nullptr, Context());
    FInvoice->LoadBatchInvoices(BatchNumber());
    return *FInvoice;
}
