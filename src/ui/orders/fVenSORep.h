#pragma once

#include "StandingOrderReport.h"

#include <QDate>

// "Standing Order Report" of one vendor: its open standing orders started within the
// date range, in order number order, with the vendor's name as a heading; "No standing
// orders" under that heading when there are none.
class TFmVenSORep : public TStandingOrderReport {
public:
    TFmVenSORep(const QDate &from, const QDate &to, int vendorId);

    // The vendor heading: the chosen vendor's name, also over a report without orders.
    const QString &VendorName() const { return FVendorName; }

private:
    QString vendorName(int vendorId);

    QString FVendorName;
};
