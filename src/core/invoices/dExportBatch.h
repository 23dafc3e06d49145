#pragma once

#include "ExportSelection.h"
#include "cExportBatch.h"
#include "data/dBase.h"
#include "data/data.h"

#include <QStringList>
#include <functional>

// The data module of the export batch screen: its own transaction with one batch
// on it. A new batch and the stamps of its invoices stay in that transaction until
// SaveBatch commits them or CancelChanges discards them.
class TDmExportBatch : public TDmBase {
    Q_OBJECT

public:
    explicit TDmExportBatch(QObject *owner = nullptr);
    // On another connection to the database than the data module's.
    TDmExportBatch(QObject *owner, fb::Attachment &db);
    ~TDmExportBatch() override;

    TExportBatch &Batch() { return FBatch; }

    // Lets the user tick the invoices of the new batch (numbered batchNumber) in the
    // selection; the screen installs its dialog. Without one no batch can be made.
    std::function<void(ExportSelection &selection, const QString &batchNumber)>
        SelectInvoicesDialog;

    // A new batch holding the invoices the user ticks, with their count and totals;
    // returns its id. Nothing is committed.
    qint64 CreateBatch();
    // The numbers of the invoices ticked at the last CreateBatch that another
    // workstation's batch took first; they are not in the new batch.
    const QStringList &TakenInvoices() const { return FTaken; }
    // Posts the batch and commits, keeping the transaction open.
    void SaveBatch();
    // Discards the new batch and every stamp since the last save.
    void CancelChanges();
    void OpenBatch(qint64 batchId);

    TPList ExportBatchList();

    // The batch file's name when the user chooses none: the batch number.
    QString DefaultBatchFileName();
    // Writes the current batch's file; see ExportBatchFile.
    void WriteBatchFile(const QString &fileName);

private:
    TExportBatch FBatch;
    QStringList FTaken;
};
