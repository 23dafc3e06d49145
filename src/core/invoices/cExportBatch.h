#pragma once

#include "data/cBOBase.h"

#include <QDateTime>
#include <memory>

class TInvoice;

// A numbered batch of invoices handed on to the accounts system. Its number is
// what the invoices it holds carry in i_export_batch.
class TExportBatch : public TCBOBase {
public:
    TExportBatch(QObject *owner, const TBOContext &context);
    ~TExportBatch() override;

    // The number of the batch with this key: "PXP" and the key plus 10000.
    static QString NumberFor(qint64 batchId);

    qint64 BatchId();
    QString BatchNumber();
    void SetBatchNumber(const QString &value);
    double BatchNetTotal();
    void SetBatchNetTotal(double value);
    double BatchVatTotal();
    void SetBatchVatTotal(double value);
    int BatchInvoiceCount();
    void SetBatchInvoiceCount(int value);
    void SetBatchExported(bool value);
    QDateTime BatchDate();

    // Appends a new batch, numbered from its key and not yet loaded by the accounts
    // system.
    void NewBatch();
    // Loading -1 gives an empty data set.
    void LoadBatch(qint64 batchId);
    // The invoices of the current batch, read afresh at every call.
    TInvoice &BatchInvoices();

private:
    std::unique_ptr<TInvoice> FInvoice;
};
