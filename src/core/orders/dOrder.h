#pragma once

#include "cOrders.h"
#include "data/PrefixMatches.h"
#include "data/dBase.h"
#include "data/data.h"

#include <QDate>

// A line with a description but no unit price or no quantity: saved so, it would
// have no net cost and count for nothing in the order's total.
struct TIncompleteLine {
    // In the lines' data set; -1 when every line is complete.
    int Row = -1;
    // The column that is empty: ol_unit_price or ol_quantity.
    QString Field;
    QString Description;

    QString Message() const;
};

// The data module of the order screens: its own transaction and one order on it,
// with the lookup lists those screens show, read in that transaction, and the steps
// of raising, correcting, saving and cancelling an order.
class TDmOrder : public TDmBase {
    Q_OBJECT

public:
    explicit TDmOrder(QObject *owner = nullptr);
    // On a connection of its own to the same database, as a second workstation has.
    TDmOrder(QObject *owner, fb::Attachment &db);
    ~TDmOrder() override;

    TOrder &Order() { return FOrder; }
    TOrderLines &Lines() { return FOrder.Lines(); }

    TPList VendorList() { return list(&TDM::VendorList); }
    TPList VendorCodeList() { return list(&TDM::VendorCodeList); }
    TPList PeopleList() { return list(&TDM::PeopleList); }
    TPList AccountCodeList() { return list(&TDM::AccountCodeList); }
    TPList JobCodeList() { return list(&TDM::JobCodeList); }
    TPList AccountCodeDescList() { return list(&TDM::AccountCodeDescList); }
    TPList JobCodeDescList() { return list(&TDM::JobCodeDescList); }
    TPList UserList() { return list(&TDM::UserList); }

    // The order lists of the search, each row an order id and its number.
    TPList OrderList() { return list(&TDM::OrderList); }
    TPList UninvoicedOrderList() { return list(&TDM::UninvoicedOrderList); }
    // Orders dated from the first day to the end of the last (midnight after it included).
    TPList OrderListByDate(QDate from, QDate to);
    TPList OrderListByVendor(qint64 vendorId);
    // Orders with a line whose item code starts with the text.
    TPList OrderListByItemCode(const QString &itemCode);
    TPList OrdersByJobCode(qint64 jobCodeId);
    TPList OrdersByAccountCode(qint64 accountCodeId);
    TPList OrdersByPerson(qint64 personId);
    TPList OrdersByAuthorisingUser(qint64 userId);
    TPList OrdersByOrderingUser(qint64 userId);
    // Every order whose number starts with the text.
    TPList OrderListByNumberPrefix(const QString &prefix);

    // The first orders found while the user types: by the start of their number
    // (texts: the number), and by the start of a line's item code (texts: the number
    // and the code; an order once per matching line), in the order of the searched
    // column.
    TMatchPage OrderNumberMatches(const QString &prefix);
    TMatchPage ItemCodeMatches(const QString &prefix);
    // The queries behind them.
    static const TPrefixMatches &OrderNumberQuery();
    static const TPrefixMatches &ItemCodeQuery();

    // A new blank order, alone in the order's data set (no stored order comes with it).
    void StartNewOrder();
    // Posts the header and the line being edited, then appends a line to the order.
    // Raises when there is no order to add it to, or when the header is refused.
    void AddLine();
    void DeleteCurrentLine();
    // The current line's net cost from its quantity and unit price, and the order total
    // from the lines as they stand (the current one at its new cost).
    void UpdateLinePrice();
    // Posts the line being edited; the order total from the posted lines, NULL when the
    // order has none.
    void RecalcOrderTotal();
    bool AuthoriseIfAllowed();
    // Shows the order report of the order as it stands in this transaction.
    void PreviewOrder();
    // Posts what is pending, lets the database total the order and commits, keeping the
    // transaction and the data sets open.
    void SaveOrder();
    // Throws away everything since the last commit; the order's data sets are closed.
    void CancelChanges();
    // Deletes the order with its lines in the transaction; when the database refuses,
    // neither is deleted.
    void DeleteOrder();
    // Not invoiced, and within the logged-on user's authorisation level.
    bool CanEditOrder();
    // A new person (committed with the order); returns the new id.
    qint64 AddPerson(const QString &name);

    // Posts the line, then the header, when they are being edited or inserted.
    void PostPending();
    // The first line, in the order of the lines, that may not be saved as it is.
    TIncompleteLine FirstIncompleteLine();
    // Both saves refuse an order with an incomplete line (Failure, nothing posted).
    // The save of a new order: numbered now when numbers are made on saving, totalled,
    // authorised when the user's level covers it (and then previewed when preview is
    // set, before the commit), and committed.
    // Returns whether the order was authorised as it was saved.
    bool SaveNewOrder(bool preview);
    // The save of a corrected order: committed only when the user's level covers the
    // new total (the order is then authorised by the user); false, with nothing
    // committed and the changes still pending, when it does not.
    bool SaveEditedOrder();

    // Settings as this module's transaction sees them (read once per transaction).
    int UnitDecimals();
    QString UnitPriceFormat();
    QString PriceFormat();
    int PONumOrder();

    // The words of the e-mail asking for the shown order's authorisation.
    QString AuthorisationRequestSubject();
    QString AuthorisationRequestBody();

private:
    // One of the data module's lists, read in this module's transaction.
    TPList list(void (TDM::*fill)(TPList &, fb::Transaction &));
    TPList ordersBy(const QString &sql, qint64 id);

    fb::Attachment &FDb;
    TOrder FOrder;
};
