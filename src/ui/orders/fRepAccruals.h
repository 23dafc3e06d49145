#pragma once

#include "SysReport.h"

#include <QDate>

// "Accruals Report": the value of goods ordered but not yet invoiced, summed per
// account code, per job code, or per pair of both, over the orders started within
// the date range that have no invoice at all.
class TFmRepAccruals : public TSysReport {
public:
    enum Kind { ByAccountCode = 0, ByJobCode = 1, ByBoth = 2 };

    TFmRepAccruals(const QDate &from, const QDate &to, int kind);
};
