/*
 * Builds one vendor's standing order report. It queries the vendor's partial orders dated within
 * the range, in order number order, and heads the report with the range and the vendor's name. It
 * then adds either the query's rows as the body or, when nothing matched, a summary band saying
 * there are no standing orders. The name comes from the first result row, or from a separate
 * lookup when there are none.
 */
#include "fVenSORep.h"

#include "base/OrderNumber.h"
#include "data/data.h"

using namespace kit::report;

TFmVenSORep::TFmVenSORep(const QDate &from, const QDate &to, int vendorId)
{
    QueryData &orders = OpenQuery({
        QStringLiteral("select o.*, v.v_name, op_name"),
        QStringLiteral("from  orders o, vendors v, order_people op "),
        QStringLiteral("where o.o_vendor_id = :vendor "),
        QStringLiteral("and     o.o_vendor_id = v.v_id"),
        QStringLiteral("and   o.o_ordered_by = op.op_id"),
        QStringLiteral("and   o.o_partial = 'T'"),
        QStringLiteral("and   o.o_date between :from and :to"),
        QStringLiteral("order by ") + OrderNumber::sqlOrder(QStringLiteral("o.o_order_number")),
    });
    orders.setParam(QStringLiteral("vendor"), vendorId);
    orders.setParam(QStringLiteral("from"), RangeStart(from));
    orders.setParam(QStringLiteral("to"), RangeEnd(to));
    AddDetails(orders);
    // first() both tests for rows and moves to the first one, whose V_NAME is the joined vendor
    // name. With no rows the join yields no name, so vendorName reads the vendors table directly.
    const bool any = orders.first();
    if (any)
        FVendorName = orders.value(QStringLiteral("V_NAME")).toString();
    else
        FVendorName = vendorName(vendorId);

    const QString format = QStringLiteral("dd/MM/yyyy");
    StartLayout(QStringLiteral("Standing Order Report"), QStringLiteral("Standing Order Report"),
                {QStringLiteral("Orders Raised between ") + from.toString(format) +
                     QStringLiteral(" and ") + to.toString(format),
                 FVendorName});
    // With rows, the body prints them and the constructor stops here; the summary band below is
    // only for an empty result.
    if (any) {
        AddBody(QString(), false);
        return;
    }
    // A page of totals without a word would leave the reader wondering whether the
    // report ran at all: it says there was nothing to report.
    Band none = makeBand(BandKind::Summary, 2 * sysreport::RowHeight);
    none.elements.push_back(
        sysreport::Label(QStringLiteral("lNoOrders"), QStringLiteral("No standing orders"), 0,
                         sysreport::RowHeight, FLayout.page.bodyWidth(), Qt::AlignHCenter));
    AddBand(std::move(none));
}

QString TFmVenSORep::vendorName(int vendorId)
{
    QueryData vendor(DM->DB, Transaction(),
                     QStringLiteral("select v_name from vendors where v_id = :vendor"));
    vendor.setParam(QStringLiteral("vendor"), vendorId);
    // An id with no vendor row gives an empty name rather than an error.
    return vendor.first() ? vendor.value(QStringLiteral("V_NAME")).toString() : QString();
}
