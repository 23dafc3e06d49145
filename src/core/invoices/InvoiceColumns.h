#pragma once

// The invoice tables' column names as the screens bind them. tst_columns checks every
// name listed in All against the schema, so a renamed column fails a test first.

namespace Col::Invoices {
inline constexpr char Table[] = "invoices";
inline constexpr char InvoiceNumber[] = "i_invoice_number";
inline constexpr char ReceivedDate[] = "i_received_date";
inline constexpr char NetTotal[] = "i_net_total";
inline constexpr char VatTotal[] = "i_vat_total";
inline constexpr char OrderId[] = "i_order_id";
inline constexpr char ExportBatch[] = "i_export_batch";
inline constexpr char ExportedDate[] = "i_exported_date";
inline constexpr const char *All[] = {InvoiceNumber, ReceivedDate, NetTotal,    VatTotal,
                                      OrderId,       ExportBatch,  ExportedDate};
// Not a table column: the batch's invoice list works it out (net + vat), so it is
// not in All.
inline constexpr char Gross[] = "i_gross";
} // namespace Col::Invoices

namespace Col::InvoiceLines {
inline constexpr char Table[] = "invoice_lines";
inline constexpr char Desc[] = "il_desc";
inline constexpr char ItemCode[] = "il_item_code";
inline constexpr char Amount[] = "il_amount";
// The codes as the grid shows and edits them.
inline constexpr char VatCodeText[] = "il_hold";
inline constexpr char AccountCodeText[] = "il_hold2";
inline constexpr char JobCodeText[] = "il_hold3";
inline constexpr const char *All[] = {Desc,        ItemCode,        Amount,
                                      VatCodeText, AccountCodeText, JobCodeText};
} // namespace Col::InvoiceLines

namespace Col::ExportBatches {
inline constexpr char Table[] = "export_batches";
inline constexpr char Number[] = "eb_number";
inline constexpr char Date[] = "eb_date";
inline constexpr char NoInvoices[] = "eb_no_invoices";
inline constexpr char DateExported[] = "eb_date_exported";
inline constexpr char CfacsRef[] = "eb_cfacs_ref";
inline constexpr const char *All[] = {Number, Date, NoInvoices, DateExported, CfacsRef};
} // namespace Col::ExportBatches
