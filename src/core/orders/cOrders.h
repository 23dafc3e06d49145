#pragma once

#include "data/cBOBase.h"

#include <QDateTime>
#include <memory>

class TVendor;

// The lines of one purchase order.
class TOrderLines : public TCBOBase {
public:
    TOrderLines(QObject *owner, const TBOContext &context);

    qint64 LineOrderId();
    // Used right after NewLine: it does not put the row into edit state, so on a row
    // that is neither inserted nor edited it raises the data set's error.
    void SetLineOrderId(qint64 orderId);
    void SetLineAccountCodeId(qint64 id);
    void SetLineJobCodeId(qint64 id);

    // Appends a line (opening the data set when closed) with a net cost of 0.
    void NewLine();
    void New() override { NewLine(); }
    void LoadOrderLines(qint64 orderId);
    void DeleteLinesOfOrder(qint64 orderId);
    // The database's sum of the posted lines of the current line's order; -1 when none.
    double LinesTotal();
    // ol_price := ol_quantity * ol_unit_price in four-decimal currency arithmetic
    // (ties to even); returns it.
    double ComputeLinePrice();
};

// One purchase order, with its lines and its vendor.
class TOrder : public TCBOBase {
public:
    TOrder(QObject *owner, const TBOContext &context);
    ~TOrder() override;

    qint64 Id();
    qint64 VendorId();
    QString OrderNumber();
    void SetOrderNumber(const QString &value);
    QDateTime OrderDate();
    void SetOrderDate(const QDateTime &value);
    QDateTime CreatedDate();
    void SetCreatedDate(const QDateTime &value);
    double TotalAmount();
    void SetTotalAmount(double value);
    qint64 AuthorisedUserId();
    void SetAuthorisedUserId(qint64 value);
    bool IsAuthorised();
    void SetAuthorised(bool value);
    bool IsInvoiced();
    void SetInvoiced(bool value);
    void SetPartial(bool value);
    void SetPrinted(bool value);
    void SetAuthoriseDate(const QDateTime &value);
    void SetInvoiceDate(const QDateTime &value);
    void SetPrintedDate(const QDateTime &value);

    void NewOrder();
    void ApplyNewOrderDefaults();
    // Draws the next purchase number, adds 10000, puts the order prefix before it and
    // sets it as the order's number.
    QString AssignOrderNumber();
    void LoadOrder(qint64 orderId);
    bool FindOrderByNumber(const QString &number);
    bool FindOrderByRequisition(const QString &number);
    // The lowest order id (-1 when there are no orders), read in the context's transaction.
    static qint64 FirstOrderId(const TBOContext &context);
    void LoadAuthorisedOrders();
    // Authorised orders not printed yet, newest order date first.
    void LoadUnprintedOrders();
    // The logged-on user's authorisation level; -1 when the user has none.
    double UserAuthorisationLevel();
    // Authorises the order when the user's level covers its total.
    bool CheckAuthorisation();
    void UpdateTotalFromLines();
    void DeleteOrderWithLines();
    void MarkPrinted(qint64 orderId);
    // Whether the order is in the database, as this object's transaction sees it.
    bool OrderExists(qint64 orderId);
    QString AuthorisedUserName();

    TOrderLines &Lines();
    TVendor &Vendor();

private:
    bool findBy(const QString &sql, const QString &value);
    std::unique_ptr<TOrderLines> FLines;
    std::unique_ptr<TVendor> FVendor;
};
