/*
 * Runs the invoice summary query and loads its grouped rows into a pivot cube. DefineCube lays out
 * the cube's four dimensions and four summaries. OpenSummary then feeds it one row per group,
 * mapping query columns 0–3 to the dimensions and 4–6 to the measures that those summaries read.
 * The two must keep the same column order.
 */
#include "dInvoiceRep.h"

#include "data/data.h"

namespace {

// Rows between two reports of progress: often enough to look alive, rarely enough to
// cost nothing.
constexpr qint64 kProgressEvery = 2048;

} // namespace

// The inner joins keep only lines that have a VAT rate, an invoice and a vendor. The left joins
// keep lines with no job or account code, grouped under a null code. The count of invoice numbers
// counts lines: an invoice with three lines in one group counts three.
const QString TDmInvoiceRep::SummarySql = QStringLiteral(
    "select vendors.v_name, job_codes.jc_code, account_codes.ac_code, vat_rate.vr_code, "
    "sum(invoice_lines.il_amount) as sum_of_il_amount, "
    "count(invoices.i_invoice_number) as count_of_i_invoice_number, count(*) as countall "
    "from vat_rate "
    "inner join invoice_lines on vat_rate.vr_id = invoice_lines.il_vate_rate_id "
    "inner join invoices on invoice_lines.il_invoice_id = invoices.i_id "
    "inner join vendors on invoices.i_vendor_id = vendors.v_id "
    "left outer join job_codes on invoice_lines.il_job_code_id = job_codes.jc_id "
    "left outer join account_codes on invoice_lines.il_account_code_id = account_codes.ac_id "
    "group by vendors.v_name, job_codes.jc_code, account_codes.ac_code, vat_rate.vr_code");

// Delegates to the second constructor with the data module's connection.
TDmInvoiceRep::TDmInvoiceRep(QObject *owner) : TDmInvoiceRep(owner, DM->DB) {}

TDmInvoiceRep::TDmInvoiceRep(QObject *owner, fb::Attachment &db)
    : TDmBase(owner, db), qInvSummary(db, SummarySql)
{}

TDmInvoiceRep::~TDmInvoiceRep() = default;

// The third argument of addSummary is the measure's position in the row OpenSummary builds (0 sum,
// 1 count, 2 count of all). The average divides Invoice Sum by COUNTALL, using the Summary enum's
// positions, which match the order of the calls.
void TDmInvoiceRep::DefineCube(kit::PivotCube &cube)
{
    using Kind = kit::PivotCube::SummaryKind;
    cube.addDimension(QStringLiteral("Vendor"));
    cube.addDimension(QStringLiteral("Job Code"));
    cube.addDimension(QStringLiteral("Account Code"));
    cube.addDimension(QStringLiteral("Vat Rate"));
    cube.addSummary(QStringLiteral("Invoice Sum"), Kind::Sum, 0, QStringLiteral("0.00;-0.00"));
    cube.addSummary(QStringLiteral("Number of Invoices"), Kind::Count, 1);
    cube.addSummary(QStringLiteral("COUNTALL"), Kind::CountAll, 2);
    cube.addAverage(QStringLiteral("Average of"), sInvoiceSum, sCountAll);
}

qint64 TDmInvoiceRep::OpenSummary(kit::PivotCube &cube, const std::function<void(qint64)> &progress)
{
    // The cursor is closed before it is opened, so a second call runs the query afresh and does
    // not go on from where the last one stopped.
    cube.clear();
    qInvSummary.closeCursor();
    qInvSummary.openCursor(TMain);
    qint64 rows = 0;
    QVariantList dimensions;
    QVariantList measures;
    // A null column becomes an empty QVariant rather than empty text, so lines without a job or
    // account code fall under a null dimension value.
    auto text = [this](int column) {
        const fb::RawValue v = qInvSummary.column(column);
        return v.null ? QVariant() : QVariant(v.toText());
    };
    auto number = [this](int column, bool integer) {
        const fb::RawValue v = qInvSummary.column(column);
        if (v.null)
            return QVariant();
        return integer ? QVariant::fromValue<qlonglong>(v.toInt64()) : QVariant(v.toDouble());
    };
    while (qInvSummary.fetchNext()) {
        dimensions = {text(0), text(1), text(2), text(3)};
        measures = {number(4, false), number(5, true), number(6, true)};
        cube.addRow(dimensions, measures);
        // With 5000 rows, progress hears 2048 and 4096 inside the loop and then 5000 at the end.
        // With exactly 4096 rows it hears 4096 twice.
        if (++rows % kProgressEvery == 0 && progress)
            progress(rows);
    }
    if (progress)
        progress(rows);
    return rows;
}
