#pragma once

#include "SysReport.h"

#include <QDate>

// "Accruals Report": the value of goods ordered but not yet invoiced, summed per
// account code, per job code, or per pair of both, over the orders started within
// the date range that have no invoice at all.
//
// Run "as at" a past day, it shows the accruals as they stood at the end of that day
// however much has been invoiced since: only orders started by then, and only
// invoices dated by then (the invoice date as entered; the day the row was recorded
// for an invoice without one) take an order out. So the figure given at a month end
// can be reproduced later. Without an as-at day it is today's report.
class TFmRepAccruals : public TSysReport {
public:
    enum Kind { ByAccountCode = 0, ByJobCode = 1, ByBoth = 2 };

    TFmRepAccruals(const QDate &from, const QDate &to, int kind, const QDate &asAt = QDate());

    // The as-at day; null for today's report.
    const QDate &AsAt() const { return FAsAt; }

private:
    QDate FAsAt;
};
