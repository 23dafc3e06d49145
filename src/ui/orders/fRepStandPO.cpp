/*
 * Lists standing orders, those still partly invoiced, grouped by vendor and sorted by vendor name,
 * then order date; with showClosed it also lists orders no longer partial that have more than one
 * invoice. The query chosen here feeds the details and the layout the base report builds.
 */
#include "fRepStandPO.h"

using namespace kit::report;

TFmRepStandPO::TFmRepStandPO(bool showClosed)
{
    // Standing orders are orders invoiced in part; one counts as closed once it is
    // no longer partial and has more than one invoice.
    QueryData &orders =
        showClosed
            ? OpenQuery({QStringLiteral(
                  "select o.*, v.v_name, op_name from  orders o, vendors v, order_people op "
                  "where o.o_vendor_id = v.v_id and   o.o_ordered_by = op.op_id and   o.o_date "
                  "between '1/1/1900' and '1/1/3000' and   ((exists ( select count(i.i_id) from "
                  "invoices i                  where i.i_order_id = o.o_id                  "
                  "having count(i.i_id) > 1) and o.o_partial= 'F') or o.o_partial = 'T') order "
                  "by v.v_name, o.o_date")})
            : OpenQuery({QStringLiteral(
                  "select o.*, v.v_name, op_name from  orders o, vendors v, order_people op "
                  "where o.o_vendor_id = v.v_id and   o.o_ordered_by = op.op_id and   "
                  "o.o_partial = 'T' and   o.o_date between '1/1/1900' and '1/1/3000' order by "
                  "v.v_name, o.o_date")});
    // Adds the query's detail to the base report before the layout is started.
    AddDetails(orders);

    StartLayout(
        QStringLiteral("Standing Order Report"), QStringLiteral("Standing Order Report"),
        {showClosed ? QStringLiteral("Open and Closed Orders") : QStringLiteral("Open Orders")});
    // The body is grouped on the vendor name, which the query also sorts by first.
    AddBody(QStringLiteral("V_NAME"), true);
}
