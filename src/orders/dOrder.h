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

    TPList VendorList() { return list(&TDM::VendorList); }
    TPList VendorCodeList() { return list(&TDM::VendorCodeList); }
    TPList PeopleList() { return list(&TDM::PeopleList); }
    TPList AccountCodeList() { return list(&TDM::AccountCodeList); }
    TPList JobCodeList() { return list(&TDM::JobCodeList); }

    // Settings read in this module's transaction.
    int UnitDecimals();
    QString UnitPriceFormat();
    QString PriceFormat();

private:
    // One of the data module's lists, read in this module's transaction.
    TPList list(void (TDM::*fill)(TPList &, fb::Transaction &));

    TOrder FOrder;
};
