#include "StandingOrderReport.h"

#include "base/Currency.h"

using namespace kit::report;
using namespace sysreport;

namespace {

QVariant grossOf(const ReportData &invoice)
{
    const Currency net =
        Currency::fromDouble(invoice.value(QStringLiteral("I_NET_TOTAL")).toDouble());
    const Currency vat =
        Currency::fromDouble(invoice.value(QStringLiteral("I_VAT_TOTAL")).toDouble());
    return (net + vat).toDouble();
}

// What an element of the body shows, through the builders of the system reports.
enum class Show {
    Caption, // a column's caption, in bold
    Text,    // a column's value as it stands
    Date,    // a date column in the short date format
    Money,   // a money column
    Total,   // the sum of a money column over the rows in scope
    Rule,    // a horizontal line
};

enum Look : unsigned {
    Plain = 0,
    Right = 1u << 0, // right-aligned (captions; values align by what they show)
    Italic = 1u << 1,
    Wrap = 1u << 2,    // long text breaks into lines, and the band grows to fit it
    Heading = 1u << 3, // bold at ten points
};

// One element of the body: a caption's text or a value's column, and its place.
struct Part {
    Show show;
    QString name;
    QString source;
    double x, y, width;
    unsigned look = Plain;
};

Element element(const Part &part)
{
    const QString &name = part.name, &source = part.source;
    Element e;
    switch (part.show) {
    case Show::Caption:
        e = Label(name, source, part.x, part.y, part.width,
                  part.look & Right ? Qt::AlignRight : Qt::AlignLeft, true);
        break;
    case Show::Text:
        e = Field(name, source, part.x, part.y, part.width);
        break;
    case Show::Date:
        e = Field(name, source, part.x, part.y, part.width, QStringLiteral("shortdate"));
        break;
    case Show::Money:
        e = Money(name, source, part.x, part.y, part.width);
        break;
    case Show::Total:
        e = Money(name, source, part.x, part.y, part.width, Aggregate::Sum);
        break;
    case Show::Rule:
        e = Rule(name, part.x, part.y, part.width);
        break;
    }
    if (part.look & Italic)
        e.font.italic = true;
    if (part.look & Wrap) {
        e.wordWrap = true;
        e.stretch = true;
    }
    if (part.look & Heading) {
        e.font.bold = true;
        e.font.pointSize = 10;
    }
    return e;
}

Band band(BandKind kind, double height, std::initializer_list<Part> parts,
          const QString &groupField = QString())
{
    Band b = makeBand(kind, height, groupField);
    for (const Part &part : parts)
        b.elements.push_back(element(part));
    return b;
}

// A group header: never the last thing on a page, and printed again at the top of each
// page while its group goes on.
Band keptTogether(Band header)
{
    header.keepTogether = true;
    header.repeatOnNewPage = true;
    return header;
}

} // namespace

void TStandingOrderReport::AddDetails(QueryData &orders)
{
    QueryData &invoices =
        orders.addChild(QStringLiteral("invoices"),
                        QStringLiteral("select * from invoices where i_order_id = :o_id\n"
                                       "order by i_invoice_number"));
    invoices.addCalculated(GrossColumn, grossOf);
    // The description printed is the order's first line's: the lines come in their
    // order on the order, not in whatever order the database happens to keep them.
    orders.addChild(QStringLiteral("lines"), QStringLiteral("select * from order_lines\n"
                                                            "where ol_order_id = :o_id\n"
                                                            "order by ol_line_order, ol_id"));
}

void TStandingOrderReport::AddBody(const QString &groupField, bool showVendor)
{
    const double width = FLayout.page.bodyWidth();
    const QString gross = QStringLiteral("invoices.") + GrossColumn;
    const double captions = showVendor ? 7 : 1;
    using enum Show;

    // Where the report is by vendor, the vendor's name heads its group above the captions.
    const Part vendor = {Text, "fVendorName", "V_NAME", 0, 1, width, Heading};
    // The order columns (number, requisition, date invoiced, net amount, ordered by) start at
    // 0, 29, 67, 96 and 130; the invoice columns (number, received, paid, net, VAT, gross),
    // indented under them, at 8, 39, 67, 96, 128 and 158.
    // clang-format off
    Band header = keptTogether(band(BandKind::GroupHeader, captions + 6, {
        // show   name                  caption or column          x     y               width         look
        {Caption, "lOrderNumber",       "Order Number",            0,    captions,       28},
        {Caption, "lRequisition",       "Requisition Number",      29,   captions,       37},
        {Caption, "lDateInvoiced",      "Date Invoiced",           67,   captions,       27},
        {Caption, "lNetAmount",         "Net Amount",              96,   captions,       30,           Right},
        {Caption, "lOrderedBy",         "Ordered By",              130,  captions,       width - 130},
    }, groupField));
    Band detail = band(BandKind::Detail, 2 * RowHeight + 1, {
        {Text,    "fOrderNumber",       "O_ORDER_NUMBER",          0,    1,              28},
        {Text,    "fRequisition",       "O_REQUISITION_NUMBER",    29,   1,              37},
        {Date,    "fDateInvoiced",      "O_DATE_INVOICE",          67,   1,              27},
        {Money,   "fNetAmount",         "O_TOTAL_AMT",             96,   1,              30},
        {Text,    "fOrderedBy",         "OP_NAME",                 130,  1,              width - 130},
        // The order's first line tells what the order is for.
        {Text,    "fDescription",       "lines.OL_ITEM_DESC",      8,    1 + RowHeight,  width - 8,    Italic | Wrap},
    });
    Band invoiceHeader = keptTogether(band(BandKind::GroupHeader, RowHeight + 1, {
        {Caption, "lInvoiceNumber",     "Invoice Number",          8,    1,              30,           Italic},
        {Caption, "lReceivedDate",      "Recieved Date",           39,   1,              27,           Italic},
        {Caption, "lPaidDate",          "Paid Date",               67,   1,              27,           Italic},
        {Caption, "lNetTotal",          "Net Total",               96,   1,              30,           Italic | Right},
        {Caption, "lVatTotal",          "Vat Total",               128,  1,              28,           Italic | Right},
        {Caption, "lGrossTotal",        "Gross Total",             158,  1,              width - 158,  Italic | Right},
    }));
    Band invoice = band(BandKind::Detail, RowHeight, {
        {Text,    "fInvoiceNumber",     "I_INVOICE_NUMBER",        8,    0,              30},
        {Date,    "fReceivedDate",      "I_RECEIVED_DATE",         39,   0,              27},
        {Date,    "fPaidDate",          "I_PAY_DATE",              67,   0,              27},
        {Money,   "fNetTotal",          "I_NET_TOTAL",             96,   0,              30},
        {Money,   "fVatTotal",          "I_VAT_TOTAL",             128,  0,              28},
        {Money,   "fGrossTotal",        GrossColumn,               158,  0,              width - 158},
    });
    Band invoiceTotal = band(BandKind::Summary, RowHeight + 2, {
        {Rule,    "lOrderInvoicesRule", {},                        158,  0.5,            width - 158},
        {Caption, "lOrderInvoices",     "Total of Invoices",       96,   1,              60},
        {Total,   "fOrderInvoices",     GrossColumn,               158,  1,              width - 158},
    });
    Band footer = band(BandKind::GroupFooter, 2 * RowHeight + 3, {
        {Rule,    "lGroupRule",         {},                        40,   0.5,            width - 40},
        {Caption, "lGroupInvoices",     "Total of Invoices",       40,   1,              54},
        {Total,   "fGroupInvoices",     gross,                     158,  1,              width - 158},
        {Caption, "lGroupOrders",       "Total of Orders",         40,   1 + RowHeight,  54},
        {Total,   "fGroupOrders",       "O_TOTAL_AMT",             96,   1 + RowHeight,  30},
    }, groupField);
    Band summary = band(BandKind::Summary, 2 * RowHeight + 4, {
        {Rule,    "lGrandRule",         {},                        40,   1,              width - 40},
        {Caption, "lGrandOrders",       "Grand Total of Orders",   40,   2,              54},
        {Total,   "fGrandOrders",       "O_TOTAL_AMT",             96,   2,              30},
        {Caption, "lGrandInvoices",     "Grand Total of Invoices", 40,   2 + RowHeight,  54},
        {Total,   "fGrandInvoices",     gross,                     158,  2 + RowHeight,  width - 158},
    });
    // clang-format on

    if (showVendor)
        header.elements.insert(header.elements.begin(), element(vendor));
    Band invoices = makeBand(BandKind::SubReport, 0);
    invoices.data = QStringLiteral("invoices");
    invoices.bands = {invoiceHeader, invoice, invoiceTotal};

    AddBand(std::move(header));
    AddBand(std::move(detail));
    AddBand(std::move(invoices));
    AddBand(std::move(footer));
    AddBand(std::move(summary));
}
