#include "SchemaUpgrade.h"

#include "base/Failure.h"
#include "fb/Attachment.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

namespace SchemaUpgrade {

namespace {

const QString VersionKey = QStringLiteral("SchemaVersion");
// A refusal lists this many offending rows at most, then how many more there are.
constexpr int ListedRows = 50;

bool hasSetupTable(fb::Attachment &db, fb::Transaction &tr)
{
    fb::Statement s(db, QStringLiteral("select count(*) from rdb$relations "
                                       "where rdb$relation_name = 'SETUP'"));
    s.openCursor(tr);
    return s.fetchNext() && s.column(0).toInt64() > 0;
}

int readVersion(fb::Attachment &db, fb::Transaction &tr)
{
    fb::Statement s(db, QStringLiteral("select s_param from setup where s_name = ?"));
    s.setString(0, VersionKey);
    s.openCursor(tr);
    if (!s.fetchNext())
        return 1;
    const QString text = s.column(0).toText().trimmed();
    s.closeCursor();
    bool ok = false;
    const int version = text.toInt(&ok);
    if (!ok || version < 1)
        throw Failure(QStringLiteral("The database records the schema version \"%1\", "
                                     "which is not a version number.")
                          .arg(text));
    return version;
}

// The rows a select finds, one line each, its columns joined.
QStringList listedRows(fb::Attachment &db, fb::Transaction &tr, const QString &select)
{
    QStringList rows;
    if (select.isEmpty())
        return rows;
    fb::Statement s(db, select);
    s.openCursor(tr);
    int count = 0;
    while (s.fetchNext()) {
        if (++count > ListedRows)
            continue;
        QStringList columns;
        const int n = int(s.outputLayout().columns.size());
        for (int i = 0; i < n; ++i)
            columns << s.column(i).toText();
        rows << columns.join(QStringLiteral(", "));
    }
    if (count > ListedRows)
        rows << QStringLiteral("... and %1 more").arg(count - ListedRows);
    return rows;
}

// The rows that break the step's rule.
QStringList offendingRows(fb::Attachment &db, fb::Transaction &tr, const Step &step)
{
    return listedRows(db, tr, step.check);
}

QString refusal(const Step &step, const QStringList &rows)
{
    return QStringLiteral("Step %1 (%2) cannot be applied: these existing rows break its rule. "
                          "Correct them and run the upgrade again.\n  %3")
        .arg(QString::number(step.version), step.description, rows.join(QStringLiteral("\n  ")));
}

// Every right on a command for the Administrator role, unless it holds a row for it.
QString grantAdministrator(const QString &command)
{
    return QStringLiteral(
               "insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_insert, "
               "p_can_update, p_can_delete, p_date) "
               "select gen_id(p_id, 1), r.r_id, '%1', 'T', 'T', 'T', 'T', current_timestamp "
               "from roles r where r.r_name = 'Administrator' and not exists "
               "(select 1 from permissions p where p.p_role_id = r.r_id and p.p_name = '%1')")
        .arg(command);
}

// The commands of the main window up to this point; a command added later needs a
// step of its own giving every role a row for it.
const char *const CommandsAtVersion6 =
    "select cast('obPOP' as varchar(31)) as name from rdb$database union all "
    "select 'obInvoice' from rdb$database union all "
    "select 'obVendors' from rdb$database union all "
    "select 'obJobCodes' from rdb$database union all "
    "select 'obAccountCodes' from rdb$database union all "
    "select 'obReprint' from rdb$database union all "
    "select 'obVatRate' from rdb$database union all "
    "select 'obSearchPO' from rdb$database union all "
    "select 'obSearchInvoice' from rdb$database union all "
    "select 'obSetup' from rdb$database union all "
    "select 'obUsers' from rdb$database union all "
    "select 'obRoles' from rdb$database union all "
    "select 'obAuthorise' from rdb$database union all "
    "select 'opReports' from rdb$database union all "
    "select 'obImportVen' from rdb$database union all "
    "select 'obExportBatch' from rdb$database union all "
    "select 'obInvSummary' from rdb$database";

// The (role, command) pairs without a rights row, and the flag each gets: every right
// for the Administrator, none for any other role.
QString missingRights()
{
    return QStringLiteral("select r.r_id, r.r_name, c.name, "
                          "iif(r.r_name = 'Administrator', 'T', 'F') as granted "
                          "from roles r cross join (%1) c "
                          "where not exists (select 1 from permissions p "
                          "where p.p_role_id = r.r_id and p.p_name = c.name)")
        .arg(QLatin1String(CommandsAtVersion6));
}

} // namespace

const std::vector<Step> &steps()
{
    // Version 1 is the schema as it first shipped: databases made then record no
    // version, and there is nothing to apply to reach it.
    static const std::vector<Step> list = {
        {1, QStringLiteral("the schema as it first shipped"), QString(), {}},
        // The logon compares names with their letter case, and so does the constraint:
        // "Ann" and "ann" are two users, "ann" twice is refused.
        {2,
         QStringLiteral("user names are unique"),
         QStringLiteral("select 'user name ' || u_user_name, count(*) || ' users' from users "
                        "where u_user_name is not null "
                        "group by u_user_name having count(*) > 1 order by 1"),
         {QStringLiteral("alter table users add constraint uq_users_user_name "
                         "unique (u_user_name)")}},
        {3,
         QStringLiteral("VAT codes, job codes and account codes are unique"),
         QStringLiteral("select 'VAT code ' || vr_code, count(*) || ' VAT codes' from vat_rate "
                        "where vr_code is not null group by vr_code having count(*) > 1 "
                        "union all "
                        "select 'job code ' || jc_code, count(*) || ' job codes' from job_codes "
                        "where jc_code is not null group by jc_code having count(*) > 1 "
                        "union all "
                        "select 'account code ' || ac_code, count(*) || ' account codes' "
                        "from account_codes "
                        "where ac_code is not null group by ac_code having count(*) > 1 "
                        "order by 1"),
         {QStringLiteral("alter table vat_rate add constraint uq_vat_rate_code unique (vr_code)"),
          QStringLiteral("alter table job_codes add constraint uq_job_codes_code unique (jc_code)"),
          QStringLiteral("alter table account_codes add constraint uq_account_codes_code "
                         "unique (ac_code)")}},
        // The same vendor's invoice recorded twice would be paid twice; vendors may
        // share numbers. The database takes two keys with the same vendor and no number
        // (or the same number and no vendor) for the same key too, so those are named.
        {4,
         QStringLiteral("a vendor's invoice numbers are unique"),
         QStringLiteral("select 'invoice number ' || coalesce(i.i_invoice_number, '(none)') || "
                        "' of vendor ' || coalesce(max(v.v_name), "
                        "cast(i.i_vendor_id as varchar(12)), '(none)'), "
                        "count(*) || ' invoices', "
                        "'on orders ' || cast(list(coalesce(o.o_order_number, '(none)'), ', ') "
                        "as varchar(2000)) "
                        "from invoices i "
                        "left join vendors v on v.v_id = i.i_vendor_id "
                        "left join orders o on o.o_id = i.i_order_id "
                        "where i.i_invoice_number is not null or i.i_vendor_id is not null "
                        "group by i.i_vendor_id, i.i_invoice_number having count(*) > 1 "
                        "order by 1"),
         {QStringLiteral("alter table invoices add constraint uq_invoices_vendor_number "
                         "unique (i_vendor_id, i_invoice_number)")}},
        // A command without a stored right shows in the roles screen with none, and
        // saving the role would then take the screen from those who may see everything.
        {5,
         QStringLiteral("the Administrator role holds every right on export batches and on the "
                        "invoice summary"),
         QString(),
         {grantAdministrator(QStringLiteral("obExportBatch")),
          grantAdministrator(QStringLiteral("obInvSummary"))}},
        // Without a row a command is open to every role ("no row: enabled"), so a
        // command added after a role was made was open to it: the Viewer could write
        // batch files. Every role now holds a row for every command; what a row says
        // is still read as before.
        {6,
         QStringLiteral("every role holds a rights row for every command: the Administrator "
                        "every right, any other role none where it had no row"),
         QString(),
         {QStringLiteral("insert into permissions (p_id, p_role_id, p_name, p_can_view, "
                         "p_can_insert, p_can_update, p_can_delete, p_date) "
                         "select gen_id(p_id, 1), m.r_id, m.name, m.granted, m.granted, "
                         "m.granted, m.granted, current_timestamp from (%1) m")
              .arg(missingRights())},
         QStringLiteral("select 'role ' || coalesce(m.r_name, 'with id ' || m.r_id) || ': ' || "
                        "trim(iif(m.granted = 'T', 'every right', 'no rights')) || ' on ' || "
                        "cast(list(m.name, ', ') as varchar(2000)) "
                        "from (%1) m group by m.r_id, m.r_name, m.granted order by 1")
             .arg(missingRights())},
        // The copies of an order sent to its vendor; later ones are stamped as copies.
        {7,
         QStringLiteral("the print history of purchase orders"),
         QString(),
         {QStringLiteral("create table order_prints (opr_order_id integer not null, "
                         "opr_copy integer not null, opr_date timestamp not null, "
                         "opr_user_id integer, opr_how varchar(10) not null, "
                         "opr_where varchar(400), "
                         "constraint pk_order_prints primary key (opr_order_id, opr_copy))")}},
    };
    return list;
}

int currentVersion()
{
    return steps().back().version;
}

const QStringList &baseTables()
{
    static const QStringList names = {
        QStringLiteral("DUAL"),           QStringLiteral("SITES"),
        QStringLiteral("ROLES"),          QStringLiteral("USERS"),
        QStringLiteral("PERMISSIONS"),    QStringLiteral("VENDORS"),
        QStringLiteral("ORDER_PEOPLE"),   QStringLiteral("ACCOUNT_CODES"),
        QStringLiteral("JOB_CODES"),      QStringLiteral("VAT_RATE"),
        QStringLiteral("ORDERS"),         QStringLiteral("ORDER_LINES"),
        QStringLiteral("EXPORT_BATCHES"), QStringLiteral("INVOICES"),
        QStringLiteral("INVOICE_LINES"),  QStringLiteral("SETUP"),
        QStringLiteral("REPORTS")};
    return names;
}

QStringList missingTables(fb::Attachment &db)
{
    fb::Transaction tr(db, fb::Transaction::Access::ReadOnly);
    tr.start();
    QStringList present;
    {
        fb::Statement s(db, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                           "where coalesce(rdb$system_flag, 0) = 0"));
        s.openCursor(tr);
        while (s.fetchNext())
            present << s.column(0).toText();
    }
    tr.rollback();
    QStringList missing;
    for (const QString &name : baseTables())
        if (!present.contains(name))
            missing << name.toLower();
    return missing;
}

int databaseVersion(fb::Attachment &db)
{
    const QStringList missing = missingTables(db);
    if (missing.size() == baseTables().size())
        throw Failure(QStringLiteral("%1 is not a Tavermoss database: it holds none of "
                                     "Tavermoss's tables.")
                          .arg(db.connectionString()));
    if (!missing.isEmpty())
        throw Failure(QStringLiteral("%1 is not a Tavermoss database: it lacks the tables %2.")
                          .arg(db.connectionString(), missing.join(QStringLiteral(", "))));
    fb::Transaction tr(db, fb::Transaction::Access::ReadOnly);
    tr.start();
    const int version = readVersion(db, tr);
    tr.rollback();
    return version;
}

void writeVersion(fb::Attachment &db, fb::Transaction &tr, int version)
{
    fb::Statement s(db, QStringLiteral("update or insert into setup (s_name, s_param) "
                                       "values (?, ?) matching (s_name)"));
    s.setString(0, VersionKey);
    s.setString(1, QString::number(version));
    s.execute(tr);
}

QString versionProblem(fb::Attachment &db, const QString &connectionString, int needed,
                       const QString &restrictedUser)
{
    fb::Transaction tr(db, fb::Transaction::Access::ReadOnly);
    tr.start();
    if (!hasSetupTable(db, tr)) {
        tr.rollback();
        return QString();
    }
    int version = 0;
    try {
        version = readVersion(db, tr);
    } catch (const Failure &e) {
        tr.rollback();
        return QStringLiteral("The database %1 cannot be used: %2")
            .arg(connectionString, e.message());
    }
    tr.rollback();
    if (version < needed && !restrictedUser.isEmpty())
        return QStringLiteral("The database %1 has schema version %2, but this Tavermoss needs "
                              "schema version %3.\nThis workstation connects as %4, which may "
                              "read and write the data but not change the database's "
                              "structure. The database administrator must upgrade the database "
                              "with the SYSDBA account, using the command:\n"
                              "tavermoss-db upgrade %1")
            .arg(connectionString, QString::number(version), QString::number(needed),
                 restrictedUser);
    if (version < needed)
        return QStringLiteral("The database %1 has schema version %2, but this Tavermoss needs "
                              "schema version %3.\nUpgrade the database first with the command:\n"
                              "tavermoss-db upgrade %1")
            .arg(connectionString, QString::number(version), QString::number(needed));
    if (version > needed)
        return QStringLiteral("The database %1 has schema version %2, which is newer than schema "
                              "version %3 that this Tavermoss knows.\nUse the newer Tavermoss "
                              "that upgraded it: tavermoss-db upgrade never takes a database "
                              "back to an older version.")
            .arg(connectionString, QString::number(version), QString::number(needed));
    return QString();
}

int upgrade(fb::Attachment &db, const std::function<void(const QString &)> &report,
            const std::vector<Step> &list)
{
    const int from = databaseVersion(db);
    const int target = list.back().version;
    if (from > target)
        throw Failure(QStringLiteral("The database has schema version %1, which is newer than "
                                     "schema version %2 that this program knows; it is left as "
                                     "it is.")
                          .arg(from)
                          .arg(target));
    if (from == target) {
        report(QStringLiteral("The database is at schema version %1 already; nothing to do.")
                   .arg(from));
        return from;
    }

    std::vector<const Step *> pending;
    for (const Step &step : list)
        if (step.version > from)
            pending.push_back(&step);

    // Every rule is checked before the first step changes anything, so a refused
    // upgrade names all the rows to correct at once and leaves the database as it was.
    {
        fb::Transaction tr(db, fb::Transaction::Access::ReadOnly);
        tr.start();
        QStringList refusals;
        for (const Step *step : pending) {
            const QStringList rows = offendingRows(db, tr, *step);
            if (!rows.isEmpty())
                refusals << refusal(*step, rows);
        }
        tr.rollback();
        if (!refusals.isEmpty())
            throw Failure(refusals.join(u'\n') +
                          QStringLiteral("\nThe database is left at schema version %1.").arg(from));
    }

    int reached = from;
    for (const Step *step : pending) {
        QStringList changes;
        fb::TransactionScope scope(db);
        fb::Transaction &tr = scope.transaction();
        try {
            // Writing the version first makes a second upgrade running at the same
            // moment wait for this one and then fail, so no step is applied twice.
            writeVersion(db, tr, step->version);
            const QStringList rows = offendingRows(db, tr, *step);
            if (!rows.isEmpty())
                throw Failure(refusal(*step, rows));
            changes = listedRows(db, tr, step->changes);
            for (const QString &sql : step->statements)
                db.executeImmediate(tr, sql);
            scope.commit();
        } catch (const Failure &e) {
            throw Failure(QStringLiteral("Step %1 (%2) failed and was undone; the database is "
                                         "at schema version %3.\n%4")
                              .arg(QString::number(step->version), step->description,
                                   QString::number(reached), e.message()));
        }
        reached = step->version;
        report(QStringLiteral("Applied step %1: %2.")
                   .arg(QString::number(step->version), step->description));
        if (!step->changes.isEmpty())
            report(changes.isEmpty()
                       ? QStringLiteral("  Nothing needed changing.")
                       : QStringLiteral("  Added: ") + changes.join(QStringLiteral("\n  Added: ")));
    }
    report(QStringLiteral("The database is now at schema version %1 (it was at %2).")
               .arg(reached)
               .arg(from));
    return reached;
}

} // namespace SchemaUpgrade
