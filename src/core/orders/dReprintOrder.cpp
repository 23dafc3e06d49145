#include "dReprintOrder.h"

#include "data/data.h"

TDmReprintOrder::TDmReprintOrder(QObject *owner) : TDmBase(owner), FOrder(this, Context())
{
    // The "Print?" tick is all this screen changes: written by itself, by id, it
    // cannot put back what another workstation (invoicing the order, say) or a
    // print run wrote to the order's other columns.
    FOrder.Data()->SetUpdateSQL(
        QStringLiteral("update orders set o_printed = ?o_printed where o_id = ?o_id"));
}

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
