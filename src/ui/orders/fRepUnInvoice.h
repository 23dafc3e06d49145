#pragma once

#include "SysReport.h"

#include <QDate>

// "Un-Invoiced Purchase Orders": every order with no invoice raised against it,
// started within the date range, by vendor, with the vendor's net total and the
// grand total.
class TFmRepUnInvoice : public TSysReport {
public:
    TFmRepUnInvoice(const QDate &from, const QDate &to);
};
