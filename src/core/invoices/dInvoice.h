#pragma once

#include "base/Currency.h"
#include "cInvoice.h"
#include "data/PrefixMatches.h"
#include "data/dBase.h"
#include "data/data.h"

#include <functional>
#include <optional>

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

// How an invoice's order stands when its close question is asked: the order's flags
// and total, and what its other invoices come to. Two readings differ when another
// workstation saved an invoice of the order, or changed the order, in between.
struct TOrderInvoicing {
    bool Found = false;
    QString OrderNumber;
    bool Invoiced = false;
    bool Partial = false;
    Currency Total;
    int OtherInvoices = 0;
    Currency OtherNet;

    // Invoiced without the part-invoice flag: the order expects no further invoice.
    bool Closed() const { return Found && Invoiced && !Partial; }
    friend bool operator==(const TOrderInvoicing &, const TOrderInvoicing &) = default;
};

// How saving an invoice with its close question ended.
enum class TCloseResult {
    Saved,
    // The user cancelled the question: nothing saved, the invoice still pending.
    Cancelled,
    // Refused or failed, and said so: nothing saved, the invoice still pending.
    NotSaved,
};

// The data module of the invoice screens (entry and search): its own transaction
// with one invoice on it, and through the invoice its lines and its order.
class TDmInvoice : public TDmBase {
    Q_OBJECT

public:
    explicit TDmInvoice(QObject *owner = nullptr);
    // On a connection of its own to the same database, as a second workstation has.
    TDmInvoice(QObject *owner, fb::Attachment &db);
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
    // totals over the lines posted. A failure is shown; false then. After a lost
    // connection nothing more is asked of it.
    bool CopyOrderLines(qint64 orderId);
    // Posts the invoice and the line being edited and commits. A failure is shown
    // and nothing is committed; false then.
    bool SaveInvoice();
    // Marks the invoice's order invoiced (in part when partial) as of now and
    // commits it together with the invoice and its lines. The invoice and its line
    // are posted first; the order's flags are undone again when anything after them
    // fails, so they are never committed without the invoice. A failure is shown;
    // false then, with the invoice still pending.
    // When the close question was asked first, the order is locked and read again
    // before its flags are written: if another workstation has saved an invoice of it
    // or changed it since, nothing is saved and false comes back, the user having been
    // told (see SaveClosingInvoice).
    bool CloseOrderAndSave(bool partial);
    // The save of an invoice with its close question: asks it, then saves as the
    // answer says. An order that another workstation invoiced or changed while the
    // question was open is asked about again, with the fresh figures; one it closed or
    // deleted meanwhile refuses the save in words. Two invoices never both close an
    // order without the second user having seen the first.
    TCloseResult SaveClosingInvoice(double invoiceNet, double orderValue);
    // Discards everything since the last commit.
    void CancelChanges();
    bool IsNotExported();
    // The close question for this invoice's order; previously paid is what the
    // order's other invoices come to. How the order stood when it was asked is kept
    // for the save that follows.
    TCloseAnswer AskCloseOrder(double invoiceNet, double orderValue);
    // How this invoice's order stands now, as this transaction sees it.
    TOrderInvoicing OrderInvoicing();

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
    // Every invoice whose number starts with the text.
    TPList InvoiceListByNumberPrefix(const QString &prefix);
    // The first invoices found while the user types, by the start of their number
    // (texts: the number and the vendor's name), in the order of the number.
    TMatchPage InvoiceNumberMatches(const QString &prefix);
    static const TPrefixMatches &InvoiceNumberQuery();

    // The amount display format, read in this module's transaction.
    QString PriceFormat();

private:
    TPList list(void (TDM::*fill)(TPList &, fb::Transaction &));
    // Posts the invoice and its line being edited, without committing.
    void postPending();
    enum class SaveStep { Saved, Failed, AskAgain };
    SaveStep closeAndSave(bool partial);
    TOrderInvoicing readOrderInvoicing(bool lock);
    // The order's row locked for this transaction, read again with the other invoices.
    TOrderInvoicing lockOrder();
    QString amount(Currency value);

    fb::Attachment &FDb;
    TInvoice FInvoice;
    // How the order stood when the close question was last asked.
    std::optional<TOrderInvoicing> FAsked;
};
