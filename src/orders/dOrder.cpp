#include "dOrder.h"

#include "data/cSetup.h"

TDmOrder::TDmOrder(QObject *owner) : TDmBase(owner), FOrder(this, &DM->DB, &TMain) {}

TDmOrder::~TDmOrder() = default;

TPList TDmOrder::VendorList()
{
    TPList list;
    DM->VendorList(list, TMain);
    return list;
}

TPList TDmOrder::VendorCodeList()
{
    TPList list;
    DM->VendorCodeList(list, TMain);
    return list;
}

TPList TDmOrder::PeopleList()
{
    TPList list;
    DM->PeopleList(list, TMain);
    return list;
}

TPList TDmOrder::AccountCodeList()
{
    TPList list;
    DM->AccountCodeList(list, TMain);
    return list;
}

TPList TDmOrder::JobCodeList()
{
    TPList list;
    DM->JobCodeList(list, TMain);
    return list;
}

int TDmOrder::UnitDecimals()
{
    TSetup setup(nullptr, &DM->DB, &TMain);
    return setup.UnitDecimals();
}

QString TDmOrder::UnitPriceFormat()
{
    TSetup setup(nullptr, &DM->DB, &TMain);
    return setup.UnitPriceFormat();
}

QString TDmOrder::PriceFormat()
{
    TSetup setup(nullptr, &DM->DB, &TMain);
    return setup.PriceFormat();
}
