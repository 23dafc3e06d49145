#pragma once

#include "SysReport.h"

// What both standing order reports print: orders invoiced in part, each with its
// invoices under it and the total of their grosses, then totals of orders and
// invoices per group and for the whole report.
class TStandingOrderReport : public TSysReport {
public:
    // The invoice gross, net plus VAT in four-decimal currency arithmetic, as a column
    // of each invoice row.
    static inline const QString GrossColumn = QStringLiteral("CALC_GROSS");

protected:
    TStandingOrderReport() = default;

    // Reads each order's invoices and lines with the order row's o_id.
    void AddDetails(kit::report::QueryData &orders);
    // The group around the orders: a new one at each change of groupField (one group
    // over all rows when empty), its header naming the vendor when showVendor is set.
    void AddBody(const QString &groupField, bool showVendor);
};
