#pragma once

#include "BatchAmounts.h"
#include "base/Currency.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class TInvoice;

// One unexported invoice offered for a batch; fBatch is the user's tick.
struct ExportSelectionRow {
    bool fBatch = false;
    QString fInvoiceNumber;
    QDateTime fInvoiceDate;
    QString fOrderNumber;
    // As the database holds them, which the batch's stored totals add up. An
    // invoice without lines has no totals: they stay empty here and count as 0.
    std::optional<Currency> fNet;
    std::optional<Currency> fVat;
    qint64 fInvID = 0;

    // The amounts the batch file will carry for the invoice.
    BatchAmounts written() const { return BatchAmounts::written(fNet, fVat); }
    std::optional<Currency> fGross() const { return written().gross(); }
};

// The invoices a new batch may take, kept sorted by invoice number, with the count
// and totals of those ticked kept up to date as the user ticks (users tick hundreds,
// and the running figures must not cost a pass over every row per tick). The totals
// are those the batch file will carry: the ticked invoices' amounts as written.
class ExportSelection {
public:
    // Every row of the invoice's data set (as LoadUnexportedInvoices leaves it),
    // none ticked.
    void Load(TInvoice &invoice);
    void Clear();

    int count() const { return int(FRows.size()); }
    const ExportSelectionRow &row(int index) const { return FRows[size_t(index)]; }
    void setTicked(int index, bool ticked);
    void setAllTicked(bool ticked);

    int tickedCount() const { return FTicked.count; }
    Currency tickedNet() const { return FTicked.net; }
    Currency tickedVat() const { return FTicked.vat; }

private:
    std::vector<ExportSelectionRow> FRows;
    BatchTotals FTicked;
};
