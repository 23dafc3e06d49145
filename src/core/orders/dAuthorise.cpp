#include "dAuthorise.h"

#include "base/OrderNumber.h"

TDmAuthorise::TDmAuthorise(QObject *owner) : TDmBase(owner), FOrder(this, &DM->DB, &TMain)
{
    // The screen changes nothing but the authorisation: written alone, by id, so it can
    // never put back what another workstation wrote to the order's other columns, and
    // a flag another workstation changed meanwhile is reported instead of overwritten.
    FOrder.Data()->SetUpdateSQL(
        QStringLiteral("update orders set o_authorised = ?o_authorised, "
                       "o_authorised_user_id = ?o_authorised_user_id, "
                       "o_authorise_date = ?o_authorise_date where o_id = ?o_id"));
}

TDmAuthorise::~TDmAuthorise() = default;

TPList TDmAuthorise::UnauthorisedOrderList()
{
    TPList list;
    DM->FillOrderList(QStringLiteral("select o.o_id, o.o_order_number, o_total_amt from orders o "
                                     "where ( (o.o_authorised <> 'T') or (o.o_authorised is null) "
                                     "or (o.o_authorised = '') ) order by ") +
                          OrderNumber::sqlOrder(QStringLiteral("o.o_order_number")),
                      list, TMain);
    return list;
}

TPList TDmAuthorise::VendorList()
{
    TPList list;
    DM->VendorList(list, TMain);
    return list;
}

bool TDmAuthorise::AuthoriseCurrentOrder()
{
    const bool authorised = FOrder.CheckAuthorisation();
    FOrder.Save();
    return authorised;
}

void TDmAuthorise::SaveAuthorisations()
{
    FOrder.Save();
    DM->CommitWork(TMain);
}

void TDmAuthorise::CancelChanges()
{
    DM->RollbackWork(TMain);
}
