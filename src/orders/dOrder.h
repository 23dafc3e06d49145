#pragma once

#include "cOrders.h"
#include "data/dBase.h"
#include "data/data.h"

// The data module of the order screens: its own transaction and one order on it,
// with the lookup lists those screens show, read in that transaction.
class TDmOrder : public TDmBase {
    Q_OBJECT

public:
    explicit TDmOrder(QObject *owner = nullptr);
    ~TDmOrder() override;

    TOrder &Order() { return FOrder; }

    TPList VendorList();
    TPList VendorCodeList();
    TPList PeopleList();
    TPList AccountCodeList();
    TPList JobCodeList();

    // Settings read in this module's transaction.
    int UnitDecimals();
    QString UnitPriceFormat();
    QString PriceFormat();

private:
    TOrder FOrder;
};
