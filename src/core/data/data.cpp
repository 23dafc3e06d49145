/*
 * Implements the central data module: the connect loop with its setup dialog and error messages,
 * the logon and settings reads, transaction helpers and the lookup lists. The constructor
 * registers the instance in DM, and the destructor clears DM only if DM still points to it. Each
 * read on TGlobal starts it, asks a short-lived business object, then rolls back, whether the read
 * succeeded or threw. Every list goes through forEachRow, which prepares, binds and opens a cursor
 * on the given transaction and visits each row. For an SQL error it shows a warning (except for a
 * lost connection) and rethrows.
 */
#include "data.h"

#include "FieldValue.h"
#include "Params.h"
#include "SchemaUpgrade.h"
#include "base/OrderNumber.h"
#include "base/Seam.h"
#include "cConfig.h"
#include "cData.h"
#include "cPermission.h"
#include "cSetup.h"
#include "cUser.h"
#include "fb/FbError.h"
#include "fb/Statement.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

TDM *DM = nullptr;

TDM::TDM(QObject *owner) : QObject(owner), TGlobal(DB)
{
    DM = this;
    // The module starts unconnected; only Connect attaches DB.
    DB.disconnect();
}

TDM::~TDM()
{
    TGlobal.closeClients();
    DB.disconnect();
    // A second TDM made later keeps its registration when an earlier one is destroyed.
    if (DM == this)
        DM = nullptr;
}

QString TDM::SystemIniPath() const
{
    return QDir(Config().ConfigFolder()).filePath(QStringLiteral("system.ini"));
}

bool TDM::RunDatabaseSetup()
{
    if (!DatabaseSetupDialog)
        return false;
    return DatabaseSetupDialog(IsClientServer());
}

void TDM::showConnectionFailure()
{
    TSPConfig &config = Config();
    // In client/server mode the message only lists what to check. The eight placeholders take
    // alias, host, port, host, port, host, alias, host in that order.
    if (IsClientServer()) {
        const QString alias = config.DBAlias();
        const QString host = config.DBPath();
        const QString port = QString::number(config.DBPort());
        kit::showError(QStringLiteral("Could not connect to Alias: %1 on Host/IP: %2 on Port: %3.\n"
                                      "Check the Host/IP %4 exists and is reachable.\n"
                                      "Check Port %5 is open on THIS workstation and on %6.\n"
                                      "Check Alias %7 is correctly defined on %8.")
                           .arg(alias, host, port, host, port, host, alias, host));
        return;
    }
    // In local mode only a missing or locked file gets a message here. Any other cause is left to
    // showWhyFileCannotBeOpened.
    const QString name = config.DatabaseName();
    if (!QFileInfo::exists(name))
        kit::showError(QStringLiteral("File %1 does not exist!").arg(name));
    else if (IsFileLocked(name))
        kit::showError(QStringLiteral("File %1 is in use by another Application.\n"
                                      "Tavermoss requires exclusive file access to %2")
                           .arg(name, name));
}

namespace {

// A local file that exists and is free but still cannot be opened: the engine's
// own words say why, or the setup dialog would come up with no reason given.
void showWhyFileCannotBeOpened(const fb::FbError &error)
{
    const QString name = Config().DatabaseName();
    // Stays quiet in every case showConnectionFailure has already explained, so no failure is
    // reported twice.
    if (IsClientServer() || !QFileInfo::exists(name) || IsFileLocked(name))
        return;
    if (dynamic_cast<const fb::NotADatabase *>(&error))
        kit::showError(
            QStringLiteral("File %1 is not a Firebird database.\n%2").arg(name, error.message()));
    else
        kit::showError(QStringLiteral("File %1 could not be opened as a database.\n%2")
                           .arg(name, error.message()));
}

} // namespace

bool TDM::Connect()
{
    // With no path configured, the setup dialog comes first. Cancelling it returns false before
    // any attempt.
    if (Config().DBPath().isEmpty() && !RunDatabaseSetup())
        return false;
    // Config is read afresh on each pass, so settings the setup dialog just saved are used on the
    // next try.
    while (!DB.connected()) {
        try {
            TSPConfig &config = Config();
            fb::AttachOptions options;
            options.role = config.DBRole();
            DB.connect(config.DatabaseName(), config.DBUser(), config.DBPassword(), options);
            // If the version is refused, SchemaVersionAccepted has already disconnected. After the
            // setup dialog the loop therefore tries again.
            if (SchemaVersionAccepted())
                return true;
            if (!RunDatabaseSetup())
                return false;
        } catch (const fb::WireCryptRefused &e) {
            // The host, port and alias are right; no setting here can help.
            kit::showError(
                QStringLiteral("Could not connect to Alias: %1 on Host/IP: %2 on Port: %3.\n%4")
                    .arg(Config().DBAlias(), Config().DBPath(), QString::number(Config().DBPort()),
                         e.message()));
            if (!RunDatabaseSetup())
                return false;
        } catch (const fb::FbError &e) {
            // Both are called: the first covers addresses and missing or locked files, the second
            // covers a local file that is present and free.
            showConnectionFailure();
            showWhyFileCannotBeOpened(e);
            if (!RunDatabaseSetup())
                return false;
        }
    }
    // Reached only when the loop finds DB connected at its check, as when it already was on entry.
    // A successful attempt returns from inside the loop.
    return true;
}

bool TDM::SchemaVersionAccepted()
{
    const QString name = Config().DatabaseName();
    QString problem;
    try {
        // An empty problem text means the version is accepted.
        problem = SchemaUpgrade::versionProblem(DB, name, SchemaUpgrade::currentVersion(),
                                                RestrictedAccount());
    } catch (const Failure &e) {
        // A failed read becomes a problem text, so it is shown and refused like a wrong version.
        problem = QStringLiteral("The schema version of the database %1 could not be read:\n%2")
                      .arg(name, e.message());
    }
    if (problem.isEmpty())
        return true;
    DB.disconnect();
    kit::showError(problem);
    return false;
}

QString TDM::RestrictedAccount() const
{
    // Only the administrator's account may change the structure; a workstation set up
    // with an account of its own names it, and usually its role.
    const QString user = Config().DBUser();
    // Local mode, or SYSDBA in any letter case with no role, gives an empty string. For example,
    // "sysdba" with role "R" gives "sysdba".
    if (!IsClientServer() || (user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0 &&
                              Config().DBRole().isEmpty()))
        return QString();
    return user;
}

bool TDM::Reconnect()
{
    DB.disconnect();
    // Nobody is logged on to the database connected next until the logon says so.
    UserId = 0;
    return Connect();
}

bool TDM::Logon()
{
    qint64 userId = 0;
    // UserId changes only when the dialog returns an id.
    if (!VerifyLogon(userId))
        return false;
    UserId = userId;
    return true;
}

bool TDM::VerifyLogon(qint64 &userId)
{
    // TGlobal is used only for this one read and is not left open.
    TGlobal.ensureStarted();
    bool changed = true;
    try {
        TUser user(this, Context(&TGlobal));
        changed = user.DefaultPasswordChanged();
    } catch (...) {
        // Rolled back before rethrowing, so a failed read does not leave TGlobal running.
        TGlobal.rollback();
        throw;
    }
    // The transaction ends before the dialog opens, so no read from this check stays open while
    // the user types.
    TGlobal.rollback();
    if (!LogonDialog)
        return false;
    return LogonDialog(changed, userId);
}

void TDM::CheckPermission(const QString &permissionName, bool &canUpdate, bool &canInsert,
                          bool &canDelete)
{
    TGlobal.ensureStarted();
    try {
        TPermission permission(this, Context(&TGlobal));
        // Fills the three flags in place; the rollback after it discards nothing written.
        permission.GetRights(permissionName, canUpdate, canInsert, canDelete);
    } catch (...) {
        TGlobal.rollback();
        throw;
    }
    TGlobal.rollback();
}

void TDM::LoadCodingFlags()
{
    TGlobal.ensureStarted();
    try {
        TSetup setup(this, Context(&TGlobal));
        UseAccCode = setup.UseAccCode();
        UseJobCode = setup.UseJobCode();
    } catch (...) {
        TGlobal.rollback();
        throw;
    }
    TGlobal.rollback();
}

int TDM::ReadPONumOrder()
{
    TGlobal.ensureStarted();
    int value = 0;
    try {
        TSetup setup(this, Context(&TGlobal));
        value = setup.PONumOrder();
    } catch (...) {
        TGlobal.rollback();
        throw;
    }
    TGlobal.rollback();
    return value;
}

bool TDM::AutoPrint() const
{
    return Config().AutoPrint();
}

void TDM::SetAutoPrint(bool value)
{
    Config().SetAutoPrint(value);
}

bool TDM::CommitWork(fb::Transaction &tr)
{
    // An inactive transaction has nothing to commit and reports false.
    if (!tr.active())
        return false;
    // The work is committed while the transaction keeps running, so the caller goes on using tr
    // without starting it again.
    tr.commitRetaining();
    return true;
}

void TDM::RollbackWork(fb::Transaction &tr)
{
    if (tr.active()) {
        // Statements on tr are closed before the rollback ends it.
        CloseStatements(tr);
        tr.rollback();
    }
    // Runs even when tr was inactive on entry, so tr is always active on return.
    tr.ensureStarted();
}

TBOContext TDM::Context(fb::Transaction *tr)
{
    // No transaction named: TGlobal is started if needed and left running for the object.
    if (!tr) {
        tr = &TGlobal;
        tr->ensureStarted();
    }
    TBOContext context;
    context.Database = &DB;
    context.Transaction = tr;
    // The user and switches are copied now; later changes to UserId do not reach a context already
    // made.
    context.UserId = UserId;
    context.UseAccCode = UseAccCode;
    context.UseJobCode = UseJobCode;
    context.Statements = Statements;
    return context;
}

void TDM::CloseStatements(fb::Transaction &tr)
{
    tr.closeClients();
}

template <typename Visit>
void TDM::forEachRow(const QString &sql, fb::Transaction &tr, const QStringList &codes,
                     const QVariantList &values, const Visit &visit)
{
    try {
        fb::Statement query(DB, sql);
        // The transaction is started before the statement is bound and opened, so a list can be
        // filled on a transaction not yet begun.
        tr.ensureStarted();
        Params::bind(query, values, codes, Params::Mode::LookupList);
        query.openCursor(tr);
        while (query.fetchNext())
            visit(query);
    } catch (const Failure &e) {
        // A lost connection is no fault of the statement; the application says what happened.
        if (!dynamic_cast<const fb::ConnectionLost *>(&e))
            kit::showWarning(QStringLiteral("Error in SQL.\n") + sql +
                             QStringLiteral("\nError reported was : ") + e.message());
        throw;
    }
}

void TDM::FillList(const QString &sql, TPList &list, fb::Transaction &tr, const QStringList &codes,
                   const QVariantList &values)
{
    forEachRow(sql, tr, codes, values, [&list](fb::Statement &query) {
        // The column count comes from the statement's output layout. Example: "select jc_id,
        // jc_code, jc_desc" gives n = 3, a Key from jc_id and Texts [code, desc].
        const int n = int(query.outputLayout().columns.size());
        TPListItem item;
        item.Key = FieldText(query.column(0));
        item.Texts.reserve(n - 1);
        for (int i = 1; i < n; ++i)
            item.Texts << FieldText(query.column(i));
        // Items are appended and the list is never cleared, so repeated calls add up.
        list.push_back(std::move(item));
    });
}

void TDM::FillOrderList(const QString &sql, TPList &list, fb::Transaction &tr,
                        const QStringList &codes, const QVariantList &values)
{
    FillList(sql, list, tr, codes, values);
    const auto byNumber = [](const TPListItem &a, const TPListItem &b) {
        // Texts.value(0) gives an empty string for an item with no texts, so such an item still
        // compares.
        return OrderNumber::less(a.Texts.value(0), b.Texts.value(0));
    };
    // One pass when the database's order already holds, as it does for one prefix.
    if (!std::is_sorted(list.begin(), list.end(), byNumber))
        std::stable_sort(list.begin(), list.end(), byNumber);
}

void TDM::ForEachListRow(const QString &sql, fb::Transaction &tr,
                         const std::function<void(fb::Statement &)> &visit)
{
    // No parameters are bound.
    forEachRow(sql, tr, {}, {}, visit);
}

void TDM::fill(TPList &list, fb::Transaction &tr, const QString &sql)
{
    FillList(sql, list, tr, {}, {});
}

void TDM::JobCodeDescList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr,
         QStringLiteral("select jc_id, jc_code, jc_desc from job_codes order by jc_code"));
}

void TDM::VendorCodeList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr,
         QStringLiteral("select v_id, v_cfacs_code, v_name from vendors order by v_cfacs_code"));
}

void TDM::VendorList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr, QStringLiteral("select v_id, v_name from vendors order by v_name"));
}

void TDM::VatRateList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr, QStringLiteral("select vr_id, vr_code from vat_rate order by vr_code"));
}

void TDM::AccountCodeList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr, QStringLiteral("select ac_id, ac_code from account_codes order by ac_code"));
}

void TDM::AccountCodeDescList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr,
         QStringLiteral("select ac_id, ac_code, ac_desc from account_codes order by ac_code"));
}

void TDM::JobCodeList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr, QStringLiteral("select jc_id, jc_code from job_codes order by jc_code"));
}

void TDM::OrderList(TPList &list, fb::Transaction &tr)
{
    // Every order list sorts in SQL by sqlOrder and then goes through FillOrderList.
    FillOrderList(QStringLiteral("select o_id, o_order_number from orders order by ") +
                      OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
                  list, tr);
}

void TDM::OrderListByDate(TPList &list, fb::Transaction &tr, const QDateTime &from,
                          const QDateTime &to)
{
    // Both dates are bound with the "d" code as the two ends of the between range.
    FillOrderList(QStringLiteral("select o_id, o_order_number from orders "
                                 "where o_order_date between :1 and :2 order by ") +
                      OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
                  list, tr, {QStringLiteral("d"), QStringLiteral("d")}, {from, to});
}

void TDM::OrderListByItemCode(TPList &list, fb::Transaction &tr, const QString &itemCode)
{
    // "starting with" matches item codes by prefix; any order with at least one such line is
    // listed once.
    FillOrderList(QStringLiteral("select o_id, o_order_number from orders where o_id in "
                                 "(select ol_order_id from order_lines "
                                 "where ol_item_code starting with :1) order by ") +
                      OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
                  list, tr, {QStringLiteral("s")}, {itemCode});
}

void TDM::OrderListByVendor(TPList &list, fb::Transaction &tr, const QVariant &vendorId)
{
    FillOrderList(QStringLiteral("select o_id, o_order_number from orders where o_vendor_id = :1 "
                                 "order by ") +
                      OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
                  list, tr, {QStringLiteral("n")}, {vendorId});
}

void TDM::UninvoicedOrderList(TPList &list, fb::Transaction &tr)
{
    // Lists orders that no invoice refers to.
    FillOrderList(QStringLiteral("select o_id, o_order_number from orders where not exists "
                                 "(select 1 from invoices where i_order_id = o_id) order by ") +
                      OrderNumber::sqlOrder(QStringLiteral("o_order_number")),
                  list, tr);
}

void TDM::InvoiceList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr,
         QStringLiteral("select i_id, i_invoice_number from invoices order by i_invoice_number"));
}

void TDM::InvoiceListByDate(TPList &list, fb::Transaction &tr, const QDateTime &from,
                            const QDateTime &to)
{
    // Invoice lists use FillList, so they keep the database's order by invoice number with no
    // number-aware sort.
    FillList(QStringLiteral("select i_id, i_invoice_number from invoices "
                            "where i_received_date between :1 and :2 order by i_invoice_number"),
             list, tr, {QStringLiteral("d"), QStringLiteral("d")}, {from, to});
}

void TDM::InvoiceListByVendor(TPList &list, fb::Transaction &tr, const QVariant &vendorId)
{
    FillList(QStringLiteral("select i_id, i_invoice_number from invoices where i_vendor_id = :1 "
                            "order by i_invoice_number"),
             list, tr, {QStringLiteral("n")}, {vendorId});
}

void TDM::RoleList(TPList &list, fb::Transaction &tr)
{
    // There is no order by, so roles come in whatever order the database returns.
    fill(list, tr, QStringLiteral("select r_id, r_name from roles"));
}

void TDM::UserPermissionList(TPList &list, fb::Transaction &tr)
{
    // Uses UserId as it is now: before a logon that is 0.
    FillList(QStringLiteral("select p_id, p_name, p_can_view from permissions "
                            "join users on p_role_id = u_role_id where u_id = :1"),
             list, tr, {QStringLiteral("n")}, {QVariant::fromValue<qlonglong>(UserId)});
}

void TDM::ExportBatchList(TPList &list, fb::Transaction &tr)
{
    // Gives the key and three texts: number, exported flag and export date.
    fill(list, tr,
         QStringLiteral("select eb_id, eb_number, eb_exported, eb_date_exported "
                        "from export_batches order by eb_number"));
}

void TDM::PeopleList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr, QStringLiteral("select op_id, op_name from order_people order by op_name"));
}

void TDM::UserList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr, QStringLiteral("select u_id, u_name from users order by u_name"));
}

void TDM::SiteList(TPList &list, fb::Transaction &tr)
{
    fill(list, tr, QStringLiteral("select s_id, s_name from sites order by s_name"));
}

bool TDM::PrintOrder(qint64 orderId, fb::Transaction &tr, bool toScreen)
{
    // Without an installed printer this throws rather than returning false, which is kept for a
    // cancel.
    if (!OrderPrinter)
        throw Failure(QStringLiteral("Printing is not available in this program."));
    return OrderPrinter(orderId, tr, toScreen);
}

void TDM::AuthoriseAll()
{
    TGlobal.ensureStarted();
    // The authorise date is today's date at the start of the day, not the current time.
    fb::Statement query(DB, QStringLiteral("update Orders set o_authorised = :1, "
                                           "o_authorise_date = :2, o_authorised_user_id = :3 "
                                           "where o_authorised = :4"));
    Params::bind(
        query,
        {QStringLiteral("T"), QDate::currentDate().startOfDay(),
         QVariant::fromValue<qlonglong>(UserId), QStringLiteral("F")},
        {QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("n"), QStringLiteral("s")},
        Params::Mode::Plain);
    query.execute(TGlobal);
    // A full commit ends TGlobal. Anything else pending on it is committed as well.
    TGlobal.commit();
}
