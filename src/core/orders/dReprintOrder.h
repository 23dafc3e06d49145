#pragma once

#include "cOrders.h"
#include "data/dBase.h"

// The data module of the print and reprint screen: its own transaction and the
// authorised orders listed there.
class TDmReprintOrder : public TDmBase {
    Q_OBJECT

public:
    explicit TDmReprintOrder(QObject *owner = nullptr);
    ~TDmReprintOrder() override;

    TOrder &Order() { return FOrder; }

    void LoadUnprintedOrders() { FOrder.LoadUnprintedOrders(); }
    void LoadAuthorisedOrders() { FOrder.LoadAuthorisedOrders(); }
    void MarkPrinted(qint64 orderId) { FOrder.MarkPrinted(orderId); }
    // Posts a changed "Print?" tick and commits, keeping the transaction open.
    void Save();
    // Undoes everything since the last save: printed flags included.
    void CancelChanges();

private:
    TOrder FOrder;
};
