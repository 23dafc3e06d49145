#pragma once

#include "data/cBOBase.h"

#include "base/Failure.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

class TOrder;

// The vendor has an invoice of this number recorded already.
class EDuplicateInvoiceNumber : public Failure {
public:
    using Failure::Failure;
};

// The lines of one invoice: an amount each, with its VAT code and, where the
// organisation codes its spending, an account code and a job code. The codes'
// texts (il_hold, il_hold2, il_hold3) are what the line grid edits; the ids
// beside them are what the database joins on.
class TInvoiceLines : public TCBOBase {
public:
    TInvoiceLines(QObject *owner, const TBOContext &context);

    qint64 LineInvoiceId();
    void SetLineInvoiceId(qint64 value);
    void SetLineVatRateId(qint64 value);
    void SetLineAccountCodeId(qint64 value);
    void SetLineJobCodeId(qint64 value);
    void SetLineDesc(const QString &value);
    void SetLineItemCode(const QString &value);
    // Stored as an amount of four decimals, ties to even (1.03125 is 1.0312).
    void SetLineAmount(double value);
    void SetVatCode(const QString &code);
    void SetAccountCode(const QString &code);
    void SetJobCode(const QString &code);

    // A new line with an amount of 0; the caller gives it its invoice.
    void New() override;
    // Refuses a line without the codes the organisation requires (the last failing
    // check's message is raised), then posts it.
    void Save() override;
    // Posts the line with the other checks but without a code the organisation
    // requires: a line imported from an order that has none waits for the user to
    // pick it, and the invoice is not saved while any line still waits.
    void SaveAwaitingCodes();
    // The lines of the data set without a code the organisation requires, each named
    // by its description with the codes it lacks; empty when every line has them.
    QStringList LinesMissingCodes();

    void LoadInvoiceLines(qint64 invoiceId);
    // The database's sums over the posted lines of the current line's invoice; -1
    // when it has none.
    double LinesNetSum();
    double LinesVatSum();
    // The same sums for a given invoice; 0 when it has no lines.
    double LinesNetSum(qint64 invoiceId);
    double LinesVatSum(qint64 invoiceId);

private:
    void save(bool requireCodes);
};

// One vendor's invoice recorded against one purchase order, with its lines and
// its order.
class TInvoice : public TCBOBase {
public:
    TInvoice(QObject *owner, const TBOContext &context);
    ~TInvoice() override;

    qint64 InvoiceId();
    qint64 OrderId();
    void SetOrderId(qint64 value);
    qint64 InvoiceVendorId();
    void SetInvoiceVendorId(qint64 value);
    QString InvoiceNumber();
    void SetInvoiceNumber(const QString &value);
    double NetTotal();
    void SetNetTotal(double value);
    double VatTotal();
    void SetVatTotal(double value);
    // Net plus VAT: never stored.
    double GrossTotal();
    QDateTime CreatedDate();
    void SetCreatedDate(const QDateTime &value);
    QDateTime ReceivedDate();
    void SetReceivedDate(const QDateTime &value);
    // The export batch holding the invoice; empty while it is not exported.
    QString ExportBatch();

    // Appends a new invoice received now.
    void NewInvoice();
    // Loading -1 gives an empty data set.
    void LoadInvoice(qint64 invoiceId);
    // Loads the first invoice with this number; false (the data set as it was) when
    // there is none.
    bool FindInvoiceByNumber(const QString &number);
    void LoadUnexportedInvoices();
    void LoadBatchInvoices(const QString &batchNumber);
    // Stamps an invoice with its batch and today's date, in this object's
    // transaction (not committed here), unless it is already in a batch or another
    // workstation's batch holds it: false then, and nothing is written.
    bool MarkExported(qint64 invoiceId, const QString &batchNumber);
    // Posts the invoice, then copies every line of the order into it, each with the
    // VAT code "SR". Lines without a code the organisation requires are copied too
    // and named in a message, for the user to pick their codes. A failure is shown in
    // a message box and ends the copy (lines posted before it stay posted); false then.
    // A lost connection is not shown here: fb::ConnectionLost is thrown on.
    bool CopyOrderLines(qint64 orderId);
    // The net of the order's invoices other than this one; 0 when there are none.
    double OtherInvoicesNet(qint64 orderId);
    // The order that already holds an invoice of this number from this vendor
    // (other than this invoice); empty when none does.
    QString OrderHoldingSameNumber();

    // Refuses an invoice without key, order, vendor or number (the last failing
    // check's message is raised) or with a number the vendor has already invoiced
    // under, then posts it.
    void Save() override;

    // The lines of the current invoice (reloaded when the invoice changed and no
    // line is being edited).
    TInvoiceLines &Lines();
    // The invoice's order, read afresh unless it is being edited.
    TOrder &Order();

private:
    void copyLines(qint64 orderId);

    std::unique_ptr<TInvoiceLines> FLines;
    std::unique_ptr<TOrder> FOrder;
    std::unique_ptr<TSimpleData> FMarkExported;
};
