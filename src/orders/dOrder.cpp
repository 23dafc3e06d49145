/*
 * Order data module: its lookup lists and price settings are read in its own TMain transaction,
 * the one its order works in.
 */
#include "dOrder.h"

#include "data/cSetup.h"

TDmOrder::TDmOrder(QObject *owner) : TDmBase(owner), FOrder(this, &DM->DB, &TMain) {}

TDmOrder::~TDmOrder() = default;

// Calls the given TDM filler on a fresh list with TMain, for example &TDM::VendorList.
TPList TDmOrder::list(void (TDM::*fill)(TPList &, fb::Transaction &))
{
    TPList list;
    (DM->*fill)(list, TMain);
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
