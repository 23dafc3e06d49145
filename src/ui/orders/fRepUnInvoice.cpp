/*
 * Lists purchase orders dated within a range that have no invoice, grouped by vendor with a net
 * total for each vendor and a grand total. One query feeds a layout built here band by band: a
 * repeating vendor heading with column captions, a line per order, a vendor footer with its sum
 * and a closing summary. Header labels and detail fields share the same x positions (0, 36, 62,
 * 104 and 140) so the columns line up.
 */
#include "fRepUnInvoice.h"

using namespace kit::report;
using namespace sysreport;

TFmRepUnInvoice::TFmRepUnInvoice(const QDate &from, const QDate &to)
{
    // The inner join drops orders whose vendor is missing; the left join keeps orders with no
    // ordering person, whose name then prints empty.
    QueryData &data = OpenQuery({
        QStringLiteral("select o.*, v.v_name, op_name"),
        QStringLiteral("from orders o"),
        QStringLiteral("  inner join vendors v on (o.o_vendor_id = v.v_id)"),
        QStringLiteral("  left outer join order_people op on (o.o_ordered_by = op.op_id) "),
        QStringLiteral("where not exists ( select * from invoices i "),
        QStringLiteral("                   where i.i_order_id = o.o_id)"),
        QStringLiteral("and   o.o_date between :fromdate and :todate"),
        QStringLiteral("order by v.v_name, o.o_requisition_number"),
    });
    // Both ends of the range are included, by the between in the query.
    data.setParam(QStringLiteral("fromdate"), RangeStart(from));
    data.setParam(QStringLiteral("todate"), RangeEnd(to));

    StartLayout(QStringLiteral("Un-Invoiced Purchase Orders"),
                QStringLiteral("Un-Invoiced Purchase Orders"),
                {QStringLiteral("From ") + DateText(from) + QStringLiteral(" To ") + DateText(to)});
    const double width = FLayout.page.bodyWidth();

    // Grouped on V_NAME, which the query sorts by first, so all of one vendor's orders are
    // contiguous and form one group.
    Band header = makeBand(BandKind::GroupHeader, 13, QStringLiteral("V_NAME"));
    header.keepTogether = true;
    // The vendor name and captions stay together and repeat on each page a vendor's orders run
    // onto.
    header.repeatOnNewPage = true;
    Element vendor = Field(QStringLiteral("fVendorName"), QStringLiteral("V_NAME"), 0, 1, width);
    vendor.font.bold = true;
    vendor.font.pointSize = 10;
    header.elements.push_back(vendor);
    header.elements.push_back(Label(QStringLiteral("lOrderNumber"), QStringLiteral("Order Number"),
                                    0, 7, 34, Qt::AlignLeft, true));
    header.elements.push_back(Label(QStringLiteral("lOrderDate"), QStringLiteral("Order Date"), 36,
                                    7, 24, Qt::AlignLeft, true));
    header.elements.push_back(Label(QStringLiteral("lDruvNumber"),
                                    QStringLiteral("DRUV Order Number"), 62, 7, 40, Qt::AlignLeft,
                                    true));
    header.elements.push_back(Label(QStringLiteral("lOrderNet"), QStringLiteral("Order Net Amt"),
                                    104, 7, 32, Qt::AlignRight, true));
    header.elements.push_back(Label(QStringLiteral("lOrderedBy"), QStringLiteral("Ordered By"), 140,
                                    7, width - 140, Qt::AlignLeft, true));
    AddBand(std::move(header));

    Band detail = makeBand(BandKind::Detail, RowHeight);
    detail.elements.push_back(
        Field(QStringLiteral("fOrderNumber"), QStringLiteral("O_ORDER_NUMBER"), 0, 0, 34));
    detail.elements.push_back(Field(QStringLiteral("fOrderDate"), QStringLiteral("O_DATE"), 36, 0,
                                    24, QStringLiteral("shortdate")));
    detail.elements.push_back(
        Field(QStringLiteral("fDruvNumber"), QStringLiteral("O_REQUISITION_NUMBER"), 62, 0, 40));
    detail.elements.push_back(
        Money(QStringLiteral("fOrderNet"), QStringLiteral("O_TOTAL_AMT"), 104, 0, 32));
    detail.elements.push_back(
        Field(QStringLiteral("fOrderedBy"), QStringLiteral("OP_NAME"), 140, 0, width - 140));
    AddBand(std::move(detail));

    // Closes each vendor group with a total net amount summed over that vendor's orders only.
    Band footer = makeBand(BandKind::GroupFooter, 8, QStringLiteral("V_NAME"));
    footer.elements.push_back(Rule(QStringLiteral("lTotalRule"), 104, 0.5, 32));
    footer.elements.push_back(Label(QStringLiteral("lTotalNet"), QStringLiteral("Total Net"), 62, 1,
                                    40, Qt::AlignLeft, true));
    footer.elements.push_back(Money(QStringLiteral("fTotalNet"), QStringLiteral("O_TOTAL_AMT"), 104,
                                    1, 32, Aggregate::Sum));
    AddBand(std::move(footer));

    // Summed over every order in the report, across all vendors.
    Band summary = makeBand(BandKind::Summary, 9);
    summary.elements.push_back(Rule(QStringLiteral("lGrandRule"), 62, 1, 74));
    summary.elements.push_back(Label(QStringLiteral("lGrandTotal"), QStringLiteral("Grand Total"),
                                     62, 2, 40, Qt::AlignLeft, true));
    summary.elements.push_back(Money(QStringLiteral("fGrandTotal"), QStringLiteral("O_TOTAL_AMT"),
                                     104, 2, 32, Aggregate::Sum));
    AddBand(std::move(summary));
}
