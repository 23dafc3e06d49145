#pragma once

#include "StandingOrderReport.h"

#include <QDate>

// "Standing Order Report" of one vendor: its open standing orders started within the
// date range, in order number order, with the vendor's name as a heading.
class TFmVenSORep : public TStandingOrderReport {
public:
    TFmVenSORep(const QDate &from, const QDate &to, int vendorId);

    // The vendor heading: the name on the first order row, empty when there is none.
    const QString &VendorName() const { return FVendorName; }

private:
    QString FVendorName;
};
