#include "fVenSORep.h"

#include "base/OrderNumber.h"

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
    if (orders.first())
        FVendorName = orders.value(QStringLiteral("V_NAME")).toString();

    const QString format = QStringLiteral("dd/MM/yyyy");
    StartLayout(QStringLiteral("Standing Order Report"), QStringLiteral("Standing Order Report"),
                {QStringLiteral("Orders Raised between ") + from.toString(format) +
                     QStringLiteral(" and ") + to.toString(format),
                 FVendorName});
    AddBody(QString(), false);
}
