#pragma once

#include "cOrders.h"
#include "data/dBase.h"
#include "data/data.h"

// The data module of the authorisation screen: its own transaction, the list of
// orders waiting for authorisation and one order on that transaction.
class TDmAuthorise : public TDmBase {
    Q_OBJECT

public:
    explicit TDmAuthorise(QObject *owner = nullptr);
    ~TDmAuthorise() override;

    TOrder &Order() { return FOrder; }

    // Orders whose flag is anything but "T" ("F", NULL or empty), by order number:
    // key o_id, texts the order number and the total.
    TPList UnauthorisedOrderList();
    TPList VendorList();
    void LoadOrder(qint64 orderId) { FOrder.LoadOrder(orderId); }
    double UserAuthorisationLevel() { return FOrder.UserAuthorisationLevel(); }
    // The authorisation test on the loaded order, posted at once.
    bool AuthoriseCurrentOrder();
    // Posts a pending change of the order and commits, keeping the transaction open.
    void SaveAuthorisations();
    // Undoes every authorisation since the last save.
    void CancelChanges();

private:
    TOrder FOrder;
};
