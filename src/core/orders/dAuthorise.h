#pragma once

#include "base/Currency.h"
#include "cOrders.h"
#include "data/dBase.h"
#include "data/data.h"

#include <QSet>
#include <vector>

// An order whose tick or untick a save refused: its total, as the saving transaction
// read it, is above the user's level.
struct TRefusedAuthorisation {
    QString OrderNumber;
    // The refused change: authorising (a tick) or taking the authorisation back.
    bool Authorise = false;
    Currency Total;
};

// What a save of the authorisation screen did.
struct TAuthorisationSave {
    // Put back as stored, not saved.
    std::vector<TRefusedAuthorisation> Refused;
    // Orders whose change was saved.
    int Saved = 0;
    // The user's level as the save read it.
    Currency Level;
};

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
    // Posts a pending change of the order, then checks every order ticked or
    // unticked since the last save against its total and the user's level as they
    // stand now, in this transaction with the order's row locked: another workstation
    // may have raised the total, or the user's level may have been lowered, since the
    // order was shown. A change beyond the level is put back as the order is stored and
    // named in the result; the rest is committed, keeping the transaction open.
    TAuthorisationSave SaveAuthorisations();
    // Undoes every authorisation since the last save.
    void CancelChanges();

private:
    struct Stored {
        bool Found = false;
        QVariant Flag, UserId, Date;
    };
    // The order's authorisation as committed, outside this transaction.
    Stored committed(qint64 orderId);

    TOrder FOrder;
    // Orders ticked or unticked since the last save or cancel.
    QSet<qint64> FChanged;
};
