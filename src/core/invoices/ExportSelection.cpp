/*
 * Loads a TInvoice data set into rows sorted by invoice number and keeps BatchTotals for the
 * ticked rows. Each tick or untick adds or removes one row's written amounts, so the running count
 * and totals never need a pass over every row.
 */
#include "ExportSelection.h"

#include "cInvoice.h"

#include <algorithm>

namespace {

std::optional<Currency> amount(const TFieldValue &value)
{
    if (value.IsNull())
        return std::nullopt;
    return Currency::fromDouble(value.AsFloat());
}

} // namespace

void ExportSelection::Load(TInvoice &invoice)
{
    // A reload drops every tick and zeroes the totals before the new rows arrive.
    Clear();
    TData *data = invoice.Data();
    const int number = data->FieldIndex(QStringLiteral("i_invoice_number"));
    const int received = data->FieldIndex(QStringLiteral("i_received_date"));
    const int order = data->FieldIndex(QStringLiteral("o_order_number"));
    const int net = data->FieldIndex(QStringLiteral("i_net_total"));
    const int vat = data->FieldIndex(QStringLiteral("i_vat_total"));
    const int key = data->FieldIndex(QStringLiteral("i_id"));
    data->FetchAll();
    FRows.reserve(size_t(data->RecordCount()));
    for (int r = 0; r < data->RecordCount(); ++r) {
        ExportSelectionRow row;
        row.fInvoiceNumber = data->Value(r, number).toString();
        row.fInvoiceDate = data->Value(r, received).toDateTime();
        row.fOrderNumber = data->Value(r, order).toString();
        // Wrapped in a TFieldValue with an empty name so amount() can tell NULL from zero.
        row.fNet = amount(TFieldValue(QString(), data->Value(r, net)));
        row.fVat = amount(TFieldValue(QString(), data->Value(r, vat)));
        row.fInvID = data->Value(r, key).toLongLong();
        FRows.push_back(std::move(row));
    }
    // Equal numbers (two vendors may use one) keep a fixed order by their key.
    std::sort(FRows.begin(), FRows.end(),
              [](const ExportSelectionRow &a, const ExportSelectionRow &b) {
                  const int byNumber = a.fInvoiceNumber.compare(b.fInvoiceNumber);
                  return byNumber != 0 ? byNumber < 0 : a.fInvID < b.fInvID;
              });
}

void ExportSelection::Clear()
{
    FRows.clear();
    FTicked = BatchTotals();
}

void ExportSelection::setTicked(int index, bool ticked)
{
    // at() throws on a bad index, unlike row(), which does not check.
    ExportSelectionRow &row = FRows.at(size_t(index));
    // Setting the state a row already has does nothing, so the same row is never added to or
    // removed from the totals twice.
    if (row.fBatch == ticked)
        return;
    row.fBatch = ticked;
    if (ticked)
        FTicked.add(row.written());
    else
        FTicked.remove(row.written());
}

void ExportSelection::setAllTicked(bool ticked)
{
    for (int i = 0; i < count(); ++i)
        setTicked(i, ticked);
}
