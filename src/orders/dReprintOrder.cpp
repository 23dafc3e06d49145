/*
 * Reprint module: Save writes the order then commits TMain; CancelChanges rolls TMain back.
 */
#include "dReprintOrder.h"

#include "data/data.h"

TDmReprintOrder::TDmReprintOrder(QObject *owner) : TDmBase(owner), FOrder(this, &DM->DB, &TMain) {}

TDmReprintOrder::~TDmReprintOrder() = default;

void TDmReprintOrder::Save()
{
    FOrder.Save();
    DM->CommitWork(TMain);
}

void TDmReprintOrder::CancelChanges()
{
    DM->RollbackWork(TMain);
}
