#pragma once

#include "cInvoice.h"
#include "data/dBase.h"
#include "data/data.h"

#include <functional>

// What the close question asks: the invoice against its order, beside what the
// order's other invoices already came to.
struct TCloseQuestion {
    double InvoiceValue = 0;
    double OrderValue = 0;
    double PreviouslyPaid = 0;
};

// The user's answer: OK or not, and the two boxes.
struct TCloseAnswer {
    bool Ok = false;
    bool Close = false;
    bool Partial = false;
};

// The data module of the invoice screens (entry and search): its own transaction
// with one invoice on it, and through the invoice its lines and its order.
class TDmInvoice : public TDmBase {
    Q_OBJECT

public:
    explicit TDmInvoice(QObject *owner = nullptr);
    ~TDmInvoice() override;

    TInvoice &Invoice() { return FInvoice; }

    // The close question's dialog; the screens install theirs. Without one the
    // question cannot be asked and saving fails in words.
    std::function<TCloseAnswer(const TCloseQuestion &)> CloseOrderDialog;

    void StartNewInvoice();
    void OpenInvoice(qint64 invoiceId);
    bool FindInvoice(const QString &number);
    // The invoice is for this order and its vendor.
    void SetInvoiceOrder(qint64 orderId);
    // Posts the line being edited and puts the sums over the invoice's lines into
    // its net and VAT totals; returns the net. Does nothing (0) while the current
    // line has no invoice or no VAT code. A failure is shown and gives 0.
    double RecalcInvoiceTotals();
    // Puts the sums over the invoice's posted lines into its totals, whatever line
    // is current: after a line is removed (also the last one) the totals are still
    // the sums over the lines that remain.
    void RecalcTotalsFromLines();
    // Posts the invoice and the line being edited, then appends a line to the
    // invoice. A failure is shown; false then.
    bool AddLine();
    // Deletes the current line at once (in this transaction) and recomputes the
    // totals. A failure is shown; false then.
    bool RemoveLine();
    // The order's lines into the invoice (see TInvoice::CopyOrderLines), then the
    // totals over the lines posted.
    bool CopyOrderLines(qint64 orderId);
    // Posts the invoice and the line being edited and commits. A failure is shown
    // and nothing is committed; false then.
    bool SaveInvoice();
    // Marks the invoice's order invoiced (in part when partial) as of now and
    // commits it together with the invoice and its lines. The invoice and its line
    // are posted first; the order's flags are undone again when anything after them
    // fails, so they are never committed without the invoice. A failure is shown;
    // false then, with the invoice still pending.
    bool CloseOrderAndSave(bool partial);
    // Discards everything since the last commit.
    void CancelChanges();
    bool IsNotExported();
    // The close question for this invoice's order; previously paid is what the
    // order's other invoices come to.
    TCloseAnswer AskCloseOrder(double invoiceNet, double orderValue);

    // Orders open for invoicing: authorised, and not invoiced or invoiced in part.
    void OpenOrderList(TPList &list);
    void InvoiceListByJobCode(TPList &list, qint64 jobCodeId);
    // Whether an order is still open for invoicing, as this transaction sees it
    // (another workstation may have closed or deleted it meanwhile).
    bool OrderOpenForInvoicing(qint64 orderId);

    TPList VatRateList() { return list(&TDM::VatRateList); }
    TPList AccountCodeList() { return list(&TDM::AccountCodeList); }
    TPList JobCodeList() { return list(&TDM::JobCodeList); }
    TPList JobCodeDescList() { return list(&TDM::JobCodeDescList); }
    TPList VendorList() { return list(&TDM::VendorList); }
    TPList InvoiceList() { return list(&TDM::InvoiceList); }
    TPList InvoiceListByDate(const QDateTime &from, const QDateTime &to);
    TPList InvoiceListByVendor(qint64 vendorId);

    // The amount display format, read in this module's transaction.
    QString PriceFormat();

private:
    TPList list(void (TDM::*fill)(TPList &, fb::Transaction &));
    // Posts the invoice and its line being edited, without committing.
    void postPending();

    TInvoice FInvoice;
};
