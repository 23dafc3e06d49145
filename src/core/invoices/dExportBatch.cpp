/*
 * Builds export batches on the data module's transaction, TMain. CreateBatch starts that
 * transaction, posts a new batch row, lets the screen's dialog tick unexported invoices, stamps
 * each ticked invoice with the batch number through TInvoice::MarkExported, and sets the batch's
 * invoice count and totals from the stamped rows. Nothing is committed until SaveBatch posts the
 * batch again and commits; CancelChanges rolls back the batch and its stamps together. Ticked
 * invoices that MarkExported refuses are kept in FTaken and left out of the count and totals.
 */
#include "dExportBatch.h"

#include "ExportBatchFile.h"
#include "base/Currency.h"
#include "base/Failure.h"
#include "cInvoice.h"

TDmExportBatch::TDmExportBatch(QObject *owner) : TDmExportBatch(owner, DM->DB) {}

TDmExportBatch::TDmExportBatch(QObject *owner, fb::Attachment &db)
    : TDmBase(owner, db), FBatch(this, Context())
{}

TDmExportBatch::~TDmExportBatch() = default;

qint64 TDmExportBatch::CreateBatch()
{
    // The dialog is checked before the transaction is started or a row is posted, so without one
    // no batch row exists.
    if (!SelectInvoicesDialog)
        throw Failure(QStringLiteral("The invoices of a new batch cannot be chosen here."));
    // TakenInvoices reports only the invoices of this call.
    FTaken.clear();
    TMain.ensureStarted();
    FBatch.NewBatch();
    const qint64 batchId = FBatch.BatchId();
    const QString batchNumber = FBatch.BatchNumber();
    // Invoices refer to their batch by its number, which the database checks: the
    // batch row is posted (still uncommitted) before any invoice carries it.
    FBatch.Save();

    TInvoice invoice(nullptr, Context());
    ExportSelection selection;
    invoice.LoadUnexportedInvoices();
    selection.Load(invoice);
    // The list is closed once the selection is loaded from it; the same TInvoice then only stamps
    // invoices.
    invoice.Data()->Close();
    SelectInvoicesDialog(selection, batchNumber);

    Currency net;
    Currency vat;
    int count = 0;
    for (int i = 0; i < selection.count(); ++i) {
        const ExportSelectionRow &row = selection.row(i);
        if (!row.fBatch)
            continue;
        // A refused stamp writes nothing, so the invoice adds neither to the count nor to the
        // totals. For example, ticked nets of 10.00, 5.00 and 7.00 with the last one taken give a
        // count of 2 and a net of 15.00.
        if (!invoice.MarkExported(row.fInvID, batchNumber)) {
            FTaken << row.fInvoiceNumber;
            continue;
        }
        // A row without a net or VAT adds zero.
        net += row.fNet.value_or(Currency());
        vat += row.fVat.value_or(Currency());
        ++count;
    }
    FBatch.SetBatchNetTotal(net.toDouble());
    FBatch.SetBatchVatTotal(vat.toDouble());
    FBatch.SetBatchInvoiceCount(count);
    return batchId;
}

void TDmExportBatch::SaveBatch()
{
    // The count and totals set by CreateBatch reach the database only here, before the commit.
    FBatch.Save();
    DM->CommitWork(TMain);
}

void TDmExportBatch::CancelChanges()
{
    DM->RollbackWork(TMain);
}

void TDmExportBatch::OpenBatch(qint64 batchId)
{
    FBatch.LoadBatch(batchId);
}

TPList TDmExportBatch::ExportBatchList()
{
    TPList result;
    DM->ExportBatchList(result, TMain);
    return result;
}

QString TDmExportBatch::DefaultBatchFileName()
{
    return FBatch.BatchNumber() + QStringLiteral(".csv");
}

void TDmExportBatch::WriteBatchFile(const QString &fileName)
{
    ExportBatchFile::write(FBatch, fileName);
}
