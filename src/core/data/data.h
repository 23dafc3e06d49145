#pragma once

#include "Catalogue.h"
#include "cBOBase.h"
#include "fb/Attachment.h"
#include "fb/Transaction.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Statement;
}

// One row of a lookup list: the key column's text and the texts of the others.
struct TPListItem {
    QString Key;
    QStringList Texts;
};
using TPList = std::vector<TPListItem>;

// What list boxes and string lists carry per entry.
struct TLItemID {
    int Key = 0;
    QString Text;
};

// The central data module: the one connection, the global transaction, the
// logged-on user, the coding switches, the lookup lists
// and the transaction services every screen shares. Its one instance is DM.
class TDM : public QObject {
    Q_OBJECT

public:
    explicit TDM(QObject *owner = nullptr);
    ~TDM() override;

    fb::Attachment DB;
    fb::Transaction TGlobal;

    qint64 UserId = 0;
    bool UseAccCode = false;
    bool UseJobCode = false;

    // Runs the database setup dialog of the current mode; true when confirmed.
    // The shell installs it; without one the setup counts as cancelled.
    std::function<bool(bool clientServer)> DatabaseSetupDialog;
    // Runs the logon dialog (the plain one when the Super password has been
    // changed, the one with the hint otherwise); true with the user's id on OK.
    std::function<bool(bool defaultPasswordChanged, qint64 &userId)> LogonDialog;

    // Prints a purchase order (to a preview when toScreen is set, else to the printer)
    // in the given transaction; false when the user cancelled on the way (a print
    // dialog). The report library installs it; without one, printing fails with a message.
    std::function<bool(qint64 orderId, fb::Transaction &tr, bool toScreen)> OrderPrinter;
    bool PrintOrder(qint64 orderId, fb::Transaction &tr, bool toScreen);

    // Connects DB with the configured database, offering the setup dialog when
    // none is configured and after every failed attempt (a database of another
    // schema version counts as one); false when cancelled.
    bool Connect();
    // Connects afresh with the configured database; nobody is logged on afterwards.
    bool Reconnect();
    bool RunDatabaseSetup();

    // The logon: true with UserId set, false when cancelled (UserId unchanged).
    bool Logon();
    // The logon dialog alone: true with the id of the user whose name and password it
    // accepted, who is not yet the logged-on user (UserId unchanged).
    bool VerifyLogon(qint64 &userId);
    // The logged-on user's update, insert and delete rights on a command.
    void CheckPermission(const QString &permissionName, bool &canUpdate, bool &canInsert,
                         bool &canDelete);

    void LoadCodingFlags();
    int ReadPONumOrder();
    bool AutoPrint() const;
    void SetAutoPrint(bool value);

    // Transaction services for a screen's transaction (or TGlobal).
    bool CommitWork(fb::Transaction &tr);
    void RollbackWork(fb::Transaction &tr);
    void CloseStatements(fb::Transaction &tr);

    // The statements the business objects made here take their SQL from.
    const TCatalogue *Statements = &TCatalogue::Standard();

    // What a business object made for the logged-on user is given: this connection, the
    // catalogue, the user and the coding switches as they are now, and that transaction,
    // or TGlobal (started when not active, and left running) when none is named.
    TBOContext Context(fb::Transaction *tr = nullptr);
    template <typename T> std::unique_ptr<T> Create(fb::Transaction *tr = nullptr)
    {
        return std::make_unique<T>(nullptr, Context(tr));
    }

    // Runs a select and appends one item per row: the first column is the key.
    void FillList(const QString &sql, TPList &list, fb::Transaction &tr, const QStringList &codes,
                  const QVariantList &values);
    // FillList for a list of orders whose first text is the order number, which
    // comes out in number order (see OrderNumber). The select orders its rows by
    // OrderNumber::sqlOrder, which leaves nothing to do here unless the numbers
    // carry more than one prefix.
    void FillOrderList(const QString &sql, TPList &list, fb::Transaction &tr,
                       const QStringList &codes = {}, const QVariantList &values = {});
    // Runs a select and hands each fetched row to visit, for lists read into
    // another shape than items; a failing statement is told as FillList tells it.
    void ForEachListRow(const QString &sql, fb::Transaction &tr,
                        const std::function<void(fb::Statement &)> &visit);

    void JobCodeDescList(TPList &list, fb::Transaction &tr);
    void VendorCodeList(TPList &list, fb::Transaction &tr);
    void VendorList(TPList &list, fb::Transaction &tr);
    void VatRateList(TPList &list, fb::Transaction &tr);
    void AccountCodeList(TPList &list, fb::Transaction &tr);
    void AccountCodeDescList(TPList &list, fb::Transaction &tr);
    void JobCodeList(TPList &list, fb::Transaction &tr);
    void OrderList(TPList &list, fb::Transaction &tr);
    void OrderListByDate(TPList &list, fb::Transaction &tr, const QDateTime &from,
                         const QDateTime &to);
    void OrderListByItemCode(TPList &list, fb::Transaction &tr, const QString &itemCode);
    void OrderListByVendor(TPList &list, fb::Transaction &tr, const QVariant &vendorId);
    void UninvoicedOrderList(TPList &list, fb::Transaction &tr);
    void InvoiceList(TPList &list, fb::Transaction &tr);
    void InvoiceListByDate(TPList &list, fb::Transaction &tr, const QDateTime &from,
                           const QDateTime &to);
    void InvoiceListByVendor(TPList &list, fb::Transaction &tr, const QVariant &vendorId);
    void RoleList(TPList &list, fb::Transaction &tr);
    void UserPermissionList(TPList &list, fb::Transaction &tr);
    void ExportBatchList(TPList &list, fb::Transaction &tr);
    void PeopleList(TPList &list, fb::Transaction &tr);
    void UserList(TPList &list, fb::Transaction &tr);
    void SiteList(TPList &list, fb::Transaction &tr);

    // Authorises every order whose flag is "F", as the current user, dated today.
    void AuthoriseAll();

    // Where the main window's layout store keeps its splitter positions.
    QString SystemIniPath() const;

private:
    template <typename Visit>
    void forEachRow(const QString &sql, fb::Transaction &tr, const QStringList &codes,
                    const QVariantList &values, const Visit &visit);
    void fill(TPList &list, fb::Transaction &tr, const QString &sql);
    void showConnectionFailure();
    // Whether the connected database has the schema version this program needs; when
    // not, says so, disconnects and returns false. Nothing in the database is changed.
    bool SchemaVersionAccepted();
    // The server account this workstation connects with when it is not the
    // administrator's; empty in local mode and with SYSDBA.
    QString RestrictedAccount() const;
};

// The one data module of the process; set while a TDM exists.
extern TDM *DM;
