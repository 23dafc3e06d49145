#pragma once

// The order tables' column names as the screens bind them. tst_columns checks every
// name listed in All against the schema, so a renamed column fails a test first.

namespace Col::Orders {
inline constexpr char Table[] = "orders";
inline constexpr char Id[] = "o_id";
inline constexpr char OrderNumber[] = "o_order_number";
inline constexpr char OrderDate[] = "o_order_date";
inline constexpr char TotalAmt[] = "o_total_amt";
inline constexpr char VendorId[] = "o_vendor_id";
inline constexpr char VendorRef[] = "o_vendor_ref";
inline constexpr char OrderedBy[] = "o_ordered_by";
inline constexpr char TelNo[] = "o_tel_no";
inline constexpr char RequisitionNumber[] = "o_requisition_number";
inline constexpr char Printed[] = "o_printed";
inline constexpr char PrintedDate[] = "o_printed_date";
inline constexpr char Partial[] = "o_partial";
inline constexpr char DateInvoice[] = "o_date_invoice";
inline constexpr char Authorised[] = "o_authorised";
inline constexpr char AuthoriseDate[] = "o_authorise_date";
inline constexpr const char *All[] = {
    Id,          OrderNumber, OrderDate,   TotalAmt,          VendorId,
    VendorRef,   OrderedBy,   TelNo,       RequisitionNumber, Printed,
    PrintedDate, Partial,     DateInvoice, Authorised,        AuthoriseDate};
} // namespace Col::Orders

namespace Col::OrderLines {
inline constexpr char Table[] = "order_lines";
inline constexpr char Id[] = "ol_id";
inline constexpr char ItemDesc[] = "ol_item_desc";
inline constexpr char ItemCode[] = "ol_item_code";
inline constexpr char UnitPrice[] = "ol_unit_price";
inline constexpr char Quantity[] = "ol_quantity";
inline constexpr char Price[] = "ol_price";
// The codes as the grid shows and edits them; the ids follow the texts.
inline constexpr char AccountCodeText[] = "ol_hold";
inline constexpr char JobCodeText[] = "ol_hold2";
inline constexpr char AccountCodeId[] = "ol_account_code_id";
inline constexpr char JobCodeId[] = "ol_job_code_id";
inline constexpr const char *All[] = {
    Id,    ItemDesc,        ItemCode,    UnitPrice,     Quantity,
    Price, AccountCodeText, JobCodeText, AccountCodeId, JobCodeId};
} // namespace Col::OrderLines
