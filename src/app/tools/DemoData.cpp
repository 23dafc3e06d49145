/*
 * Fills a database with demo data in a single transaction: sites, two roles with rights on each
 * command, users, vendors, account and job codes, VAT codes, order people and setup parameters,
 * then orders in each state with their lines, invoices and one export batch. A Writer holds the
 * attachment, the transaction and the one fill time, and binds numbered parameters. Each key is
 * taken from a generator before its row is inserted, and later rows refer to earlier ones by the
 * keys returned, picked by position in the lists. Invoices of exported orders are pointed at the
 * batch only after the batch row is inserted, and the whole fill is committed at the end.
 */
#include "DemoData.h"

#include "data/PasswordHash.h"
#include "fb/Attachment.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QDateTime>
#include <QVariant>
#include <functional>
#include <vector>

namespace {

// Runs parameterised statements in the fill's transaction: the values are :1, :2, ... and
// the time of the fill, which every row is stamped with, is :now.
class Writer {
public:
    // The attachment and transaction are held by reference, so both must outlive the Writer; the
    // fill time is kept by value.
    Writer(fb::Attachment &db, fb::Transaction &tr, const QDateTime &now)
        : FDb(db), FTr(tr), FNow(now)
    {}

    // Advances the named generator by one and returns the new value; every call uses up a value.
    // The generator name is put into the statement text, not bound as a parameter.
    qint64 nextId(const char *generator)
    {
        fb::Statement s(
            FDb, QStringLiteral("select gen_id(%1, 1) from dual").arg(QLatin1String(generator)));
        // A single row is read, and its first column is the key.
        s.openCursor(FTr);
        s.fetchNext();
        const qint64 id = s.column(0).toInt64();
        s.closeCursor();
        return id;
    }

    // Binds values[i] to every position of parameter :(i+1), so a parameter written twice in the
    // statement gets the same value in both places.
    void run(const QString &sql, const QVariantList &values)
    {
        fb::Statement s(FDb, sql);
        for (int i = 0; i < values.size(); ++i)
            for (int position : s.positionsOf(QString::number(i + 1)))
                s.setValue(position, values[i]);
        // Every :now receives the one time given to the constructor, so all rows of a fill carry
        // the same stamp.
        for (int position : s.positionsOf(QStringLiteral("now")))
            s.setValue(position, FNow);
        s.execute(FTr);
    }

    // One statement a row.
    void insert(const char *sql, const QList<QVariantList> &rows)
    {
        // Each row prepares and executes its own statement.
        for (const QVariantList &row : rows)
            run(QLatin1String(sql), row);
    }

    // Each row under a new key of the generator: the key is :1, the row's values :2 on.
    // Returns the keys in the order of the rows.
    std::vector<qint64> insertKeyed(const char *generator, const char *sql,
                                    const QList<QVariantList> &rows)
    {
        // The key is fetched before the insert and put in front of the row, so a row {"Buyer",
        // "Raises..."} is bound as :1 = key, :2 = "Buyer", :3 = "Raises...".
        std::vector<qint64> keys;
        for (const QVariantList &row : rows) {
            keys.push_back(nextId(generator));
            run(QLatin1String(sql),
                QVariantList{QVariant::fromValue<qlonglong>(keys.back())} + row);
        }
        return keys;
    }

private:
    // Held for the statements and the generator queries.
    fb::Attachment &FDb;
    fb::Transaction &FTr;
    // The value bound to :now.
    const QDateTime FNow;
};

// Wraps the key as a qlonglong so that it is bound as a 64-bit integer.
QVariant id(qint64 value)
{
    return QVariant::fromValue<qlonglong>(value);
}

// The given number of days before today, at 10:30; a negative count gives a day after today.
QDateTime daysAgo(int days)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(10, 30));
}

// The demo users' passwords are generated and not kept: an administrator sets real ones.
QVariant unknownPassword()
{
    // Only the hash of a random 16-character password is stored; the password itself is not kept
    // anywhere.
    return PasswordHash::hash(PasswordHash::generate(16));
}

// "TTTF": may view, insert and update, may not delete.
QVariantList rights(const char *flags)
{
    // Reads exactly the first four characters, each as a one-character string, so the flags text
    // must have at least four; they fill :3 to :6 of the permissions insert as view, insert,
    // update and delete.
    QVariantList values;
    for (int i = 0; i < 4; ++i)
        values << QString(QLatin1Char(flags[i]));
    return values;
}

} // namespace

// Expects a user with key 1 named "Super": it is moved to the first site, authorises the orders,
// and is written as the creator of most rows (the literal 1 in the user columns).
void fillDemoData(fb::Attachment &db)
{
    // All inserts below share this one transaction.
    fb::TransactionScope scope(db);
    // One time for the whole fill, taken once here.
    Writer w(db, scope.transaction(), QDateTime::currentDateTime());

    // clang-format off
    const std::vector<qint64> siteIds = w.insertKeyed("s_id",
        "insert into sites (s_id, s_name, s_desc, s_contact_name, s_contact_phone, s_contact_fax, "
        "s_contact_email, s_contact_address, s_user_id, s_date) "
        "values (:1, :2, :3, :4, :5, :6, :7, :8, 1, :now)", {
        {"Head Office", "Main administration building", "Margaret Ellis", "01632 960100", "01632 960101",
         "margaret@example.org", "12 Market Street\r\nBramford\r\nSuffolk\r\nIP8 4AB"},
        {"North Depot", "Vehicle and stores depot", "Owen Pritchard", "01632 960200", "01632 960201",
         "owen@example.org", "Unit 4, Northgate Industrial Estate\r\nBramford\r\nSuffolk\r\nIP8 5CD"},
    });
    // clang-format on
    w.run(QStringLiteral("update users set u_site_id = :1, u_email = 'super@example.org' "
                         "where u_user_name = 'Super'"),
          {id(siteIds[0])});

    // clang-format off
    // A buyer who raises orders and invoices, and a viewer who only looks.
    const std::vector<qint64> roleIds = w.insertKeyed("r_id",
        "insert into roles (r_id, r_name, r_desc, r_date, r_user_id) values (:1, :2, :3, :now, 1)", {
        {"Buyer",  "Raises orders and records invoices"},
        {"Viewer", "Searches and reports only"},
    });
    // The keys come back in row order, so index 0 is the Buyer role and index 1 the Viewer.
    const qint64 buyer = roleIds[0], viewer = roleIds[1];

    // What each role may do with each command: view, insert, update, delete.
    const struct {
        // The command name and, for each role, four T/F flags read by rights().
        const char *command, *buyer, *viewer;
    } permissions[] = {
        // command           buyer   viewer
        {"obPOP",           "TTTT", "FFFF"},
        {"obInvoice",       "TTTF", "FFFF"},
        {"obVendors",       "TTTF", "FFFF"},
        {"obJobCodes",      "FFFF", "FFFF"},
        {"obAccountCodes",  "FFFF", "FFFF"},
        {"obReprint",       "TTTF", "FFFF"},
        {"obVatRate",       "FFFF", "FFFF"},
        {"obSearchPO",      "TTTF", "TFFF"},
        {"obSearchInvoice", "TTTF", "TFFF"},
        {"obSetup",         "FFFF", "FFFF"},
        {"obUsers",         "FFFF", "FFFF"},
        {"obRoles",         "FFFF", "FFFF"},
        {"obAuthorise",     "TTTF", "FFFF"},
        {"opReports",       "TTTF", "TFFF"},
        {"obImportVen",     "FFFF", "FFFF"},
        {"obExportBatch",   "TFFF", "FFFF"},
        {"obInvSummary",    "TTTF", "TFFF"},
    };
    // clang-format on
    for (const auto &p : permissions)
        for (const auto &[role, flags] : {std::pair{buyer, p.buyer}, std::pair{viewer, p.viewer}})
            w.run(QStringLiteral(
                      "insert into permissions (p_id, p_role_id, p_name, p_can_view, p_can_insert, "
                      "p_can_update, p_can_delete, p_date, p_user_id) "
                      "values (gen_id(p_id, 1), :1, :2, :3, :4, :5, :6, :now, 1)"),
                  QVariantList{id(role), p.command} + rights(flags));

    // clang-format off
    // Users with different roles and authorisation levels.
    const std::vector<qint64> userIds = w.insertKeyed("u_id",
        "insert into users (u_id, u_role_id, u_name, u_user_name, u_email, u_authorisation_level, "
        "u_site_id, u_password, u_date, u_user_id) values (:1, :2, :3, :4, :5, :6, :7, :8, :now, 1)", {
        {id(buyer),  "Helen Carter", "helen", "helen@example.org", 5000.0, id(siteIds[0]), unknownPassword()},
        {id(buyer),  "Tom Baxter",   "tom",   "tom@example.org",   500.0,  id(siteIds[1]), unknownPassword()},
        {id(viewer), "Priya Shah",   "priya", "priya@example.org", 0.0,    id(siteIds[0]), unknownPassword()},
    });
    // The authoriser of every authorised order; the same user as the literal 1 used elsewhere.
    const qint64 superId = 1;

    // Indexed by Order::vendor below.
    const std::vector<qint64> vendorIds = w.insertKeyed("v_id",
        "insert into vendors (v_id, v_name, v_address, v_phone1, v_contact_name1, v_cfacs_code, "
        "v_date, v_user_id) values (:1, :2, :3, :4, :5, :6, :now, 1)", {
        {"Anglia Office Supplies",      "14 Princes Street\r\nIpswich\r\nIP1 1QT",     "01473 555010", "Sarah Webb", "AOS001"},
        {"Bramford Builders Merchants", "Station Road\r\nBramford\r\nIP8 4EE",         "01473 555020", "Gary Holt",  "BBM002"},
        {"Castle Catering Ltd",         "3 Castle Hill\r\nNorwich\r\nNR1 3JQ",         "01603 555030", "Anita Rose", "CCL003"},
        {"Deben Electrical",            "Unit 9, Riverside\r\nWoodbridge\r\nIP12 1BL", "01394 555040", "Mark Doyle", "DEL004"},
        {"Eastern Print & Design",      "22 Tavern Street\r\nIpswich\r\nIP1 3AU",      "01473 555050", "Lucy Marsh", "EPD005"},
        {"Felix IT Services",           "The Old Mill\r\nFelixstowe\r\nIP11 2HG",      "01394 555060", "Raj Patel",  "FIT006"},
        {"Gipping Grounds Maintenance", "Needham Road\r\nStowmarket\r\nIP14 2AH",      "01449 555070", "Dave Cole",  "GGM007"},
        {"Harwich Cleaning Co",         "5 Quay Lane\r\nHarwich\r\nCO12 3HH",          "01255 555080", "Janet Fox",  "HCC008"},
        {"Ipswich Tyre Centre",         "Ranelagh Road\r\nIpswich\r\nIP2 0AA",         "01473 555090", "Steve Long", "ITC009"},
        {"Kesgrave Stationers",         "Main Road\r\nKesgrave\r\nIP5 2PB",            "01473 555100", "Ruth Gale",  "KST010"},
        {"Lowestoft Safety Wear",       "Belvedere Road\r\nLowestoft\r\nNR33 0PL",     "01502 555110", "Ian Burns",  "LSW011"},
        {"Martlesham Furniture",        "Gloster Road\r\nMartlesham\r\nIP5 3RD",       "01473 555120", "Emma Frost", "MFN012"},
    });

    // Coding schemes, VAT codes and the people orders are raised for.
    const QList<QVariantList> accounts = {
        {"4000", "Stationery"},
        {"4100", "Building repairs"},
        {"4200", "Catering"},
        {"4300", "IT equipment"},
        {"4400", "Grounds and cleaning"},
        {"4500", "Vehicles"},
    };
    // The account list is kept, not only its keys, because its codes are copied by index into the
    // hold columns of order and invoice lines.
    const std::vector<qint64> accountIds = w.insertKeyed("ac_id",
        "insert into account_codes (ac_id, ac_code, ac_desc, ac_date, ac_user_id) "
        "values (:1, :2, :3, :now, 1)", accounts);
    // Kept like the accounts: a line's job index picks both the key and the code.
    const QList<QVariantList> jobs = {
        {"J100", "Office refurbishment"},
        {"J200", "Depot maintenance"},
        {"J300", "Annual conference"},
        {"J400", "Fleet renewal"},
    };
    const std::vector<qint64> jobIds = w.insertKeyed("jc_id",
        "insert into job_codes (jc_id, jc_code, jc_desc, jc_date, jc_user_id) "
        "values (:1, :2, :3, :now, 1)", jobs);
    // Only the first entry, the standard rate, is used below, by every invoice line; it matches
    // the 20% applied to invoice totals.
    const std::vector<qint64> vatIds = w.insertKeyed("vr_id",
        "insert into vat_rate (vr_id, vr_code, vr_desc, vr_rate, vr_date, vr_user_id) "
        "values (:1, :2, :3, :4, :now, 1)", {
        {"SR", "Standard rate", 0.2},
        {"RR", "Reduced rate",  0.05},
        {"ZR", "Zero rate",     0.0},
        {"EX", "Exempt",        0.0},
    });
    // Indexed by Order::person below.
    const std::vector<qint64> peopleIds = w.insertKeyed("op_id",
        "insert into order_people (op_id, op_name, op_date, op_user_id) values (:1, :2, :now, 1)", {
        {"Alan Brooks"},
        {"Beth Turner"},
        {"Chris Newman"},
        {"Diane Hughes"},
    });

    // Setup rows take no generator key and no stamp.
    w.insert("insert into setup (s_name, s_param) values (:1, :2)", {
        {"SiteName",     "Head Office"},
        {"ContactName",  "Margaret Ellis"},
        {"OrderAddress", "12 Market Street\r\nBramford\r\nSuffolk\r\nIP8 4AB"},
        {"CostCode",     "CC-100"},
        {"ContactPhone", "01632 960100"},
        {"OrderPrefix",  "PO"},
        {"UseAccCode",   "True"},
        {"UseJobCode",   "True"},
        {"PONumOrder",   "0"},
        {"UnitDecimals", "2"},
        {"TaxText",      "0"},
    });
    // clang-format on

    // Orders in every state: waiting for authorisation, authorised but not
    // printed, printed, partly invoiced, fully invoiced, and invoiced and exported.
    enum State { Unauthorised, Authorised, Printed, Partial, Invoiced, Exported };
    // account and job are indexes into accounts and jobs; a job of -1 leaves the job key and job
    // code null.
    struct Line {
        const char *desc, *code;
        double unit, qty;
        int account, job;
    };
    // vendor, person and user index vendorIds, peopleIds and userIds; age is the number of days
    // before today the order was created.
    struct Order {
        int vendor, person, user, age;
        State state;
        std::vector<Line> lines;
    };
    // clang-format off
    const std::vector<Order> orders = {
        // vendor, person, user, age in days, state; the lines: description, item code, unit
        // price, quantity, account code, job code (-1: none)
        {0, 0, 1, 40, Exported, {{"A4 copier paper, 80gsm (box of 5 reams)", "PAP-A4-80", 21.50, 10, 0, -1},
                                 {"Blue ballpoint pens (box of 50)", "PEN-BL-50", 7.95, 4, 0, -1}}},
        {1, 1, 1, 35, Invoiced, {{"Plasterboard 2400x1200x12.5mm", "PB-2412", 8.20, 60, 1, 0},
                                 {"Multi-finish plaster 25kg", "PL-MF25", 9.75, 12, 1, 0}}},
        {2, 2, 0, 30, Partial, {{"Conference buffet for 80 guests", "BUF-80", 14.50, 80, 2, 2},
                                {"Tea and coffee service", "TEA-SRV", 2.10, 160, 2, 2}}},
        {3, 0, 0, 20, Printed, {{"LED panel light 600x600", "LED-6060", 34.99, 24, 1, 0}}},
        {5, 3, 0, 12, Authorised, {{"Laptop, 14 inch, 16GB RAM", "LT-14-16", 749.00, 3, 3, -1},
                                   {"USB-C docking station", "DOCK-C", 129.00, 3, 3, -1}}},
        {6, 1, 1, 8, Authorised, {{"Spring grounds maintenance visit", "GM-SPR", 420.00, 1, 4, 1}}},
        {8, 3, 1, 5, Unauthorised, {{"All-season tyre 215/60 R16", "TY-2156016", 96.40, 8, 5, 3},
                                    {"Fitting and balancing", "FIT-BAL", 12.00, 8, 5, 3}}},
        {11, 2, 2, 2, Unauthorised, {{"Ergonomic office chair", "CH-ERG", 289.00, 6, 0, 0}}},
        {9, 0, 2, 1, Unauthorised, {{"Lever arch files (pack of 10)", "LAF-10", 18.60, 5, 0, -1}}},
    };
    // clang-format on

    const qint64 batchId = w.nextId("eb_id");
    // The batch key is taken before the orders so that its number is known while they are written,
    // for example key 1 gives PXP10001.
    const QString batchNumber = QStringLiteral("PXP%1").arg(batchId + 10000);
    // Running totals over exported orders only, and the updates that point their invoices at the
    // batch once the batch row exists.
    double batchNet = 0, batchVat = 0;
    int batchCount = 0;
    std::vector<std::function<void()>> afterBatch;

    for (const Order &o : orders) {
        const qint64 oid = w.nextId("o_id");
        // The order number is the purchase_no value plus 10000, so a value of 1 gives PO10001.
        const qint64 number = w.nextId("purchase_no") + 10000;
        const qint64 creator = userIds[size_t(o.user)];
        const bool authorised = o.state != Unauthorised;
        // The states rely on their enum order: Printed and every later state count as printed, and
        // Partial and later as invoiced.
        const bool printed = o.state >= Printed;
        const bool invoiced = o.state >= Partial;
        // The order total covers every line, also when only part is invoiced; the first order
        // gives 21.50 × 10 + 7.95 × 4 = 246.80.
        double total = 0;
        for (const Line &l : o.lines)
            total += l.unit * l.qty;
        const QDateTime created = daysAgo(o.age);
        // Invoiced orders are dated 5 days after creation and printed ones 1 day after; authorised
        // ones take the creation time. The vendor reference is oid × 37 mod 1000, so key 3 gives
        // REF-111.
        w.run(QStringLiteral(
                  "insert into orders (o_id, o_vendor_id, o_date, o_order_number, o_vendor_ref, "
                  "o_total_amt, o_order_date, o_ordered_by, o_requisition_number, o_invoiced, "
                  "o_partial, o_date_invoice, o_tel_no, o_printed, o_printed_date, o_authorised, "
                  "o_authorise_date, o_authorised_user_id, o_user_id) values (:1, :2, :3, :4, "
                  ":5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, :16, :17, :18, :19)"),
              {id(oid), id(vendorIds[size_t(o.vendor)]), created,
               QStringLiteral("PO%1").arg(number), QStringLiteral("REF-%1").arg(oid * 37 % 1000),
               total, created, id(peopleIds[size_t(o.person)]),
               QStringLiteral("RQ%1").arg(4000 + oid), invoiced ? "T" : "F",
               o.state == Partial ? "T" : "F", invoiced ? QVariant(daysAgo(o.age - 5)) : QVariant(),
               "01632 960150", printed ? "T" : "F",
               printed ? QVariant(daysAgo(o.age - 1)) : QVariant(), authorised ? "T" : "F",
               authorised ? QVariant(created) : QVariant(), authorised ? id(superId) : QVariant(),
               id(creator)});
        for (const Line &l : o.lines) {
            // Each line gets its own key; its price is unit price times quantity.
            const qint64 lid = w.nextId("ol_id");
            w.run(QStringLiteral(
                      "insert into order_lines (ol_id, ol_order_id, ol_account_code_id, "
                      "ol_job_code_id, ol_item_desc, ol_item_code, ol_unit_price, ol_quantity, "
                      "ol_price, ol_date, ol_hold, ol_hold2, ol_user_id) values (:1, :2, :3, :4, "
                      ":5, :6, :7, :8, :9, :10, :11, :12, :13)"),
                  {id(lid), id(oid), id(accountIds[size_t(l.account)]),
                   l.job >= 0 ? id(jobIds[size_t(l.job)]) : QVariant(), l.desc, l.code, l.unit,
                   l.qty, l.unit * l.qty, created, accounts[l.account][0],
                   l.job >= 0 ? jobs[l.job][0] : QVariant(), id(creator)});
        }
        // Unauthorised, authorised and printed orders get no invoice.
        if (!invoiced)
            continue;

        // The invoice: a partly invoiced order bills its first line only.
        const qint64 iid = w.nextId("i_id");
        // A partly invoiced order bills only its first line: the buffet gives 14.50 × 80 = 1160.00
        // net and 232.00 VAT.
        const size_t billed = o.state == Partial ? 1 : o.lines.size();
        double net = 0;
        for (size_t i = 0; i < billed; ++i)
            net += o.lines[i].unit * o.lines[i].qty;
        // VAT is a fixed 20% of the net, matching the standard-rate code on each invoice line.
        const double vat = net * 0.2;
        const bool exported = o.state == Exported;
        // The invoice number is 70000 + key × 13 (key 1 gives INV-70013); the invoice is received
        // one day before its date.
        w.run(QStringLiteral("insert into invoices (i_id, i_order_id, i_vendor_id, i_date, "
                             "i_invoice_number, i_received_date, i_net_total, i_vat_total, "
                             "i_user_id) values (:1, :2, :3, :4, :5, :6, :7, :8, :9)"),
              {id(iid), id(oid), id(vendorIds[size_t(o.vendor)]), daysAgo(o.age - 5),
               QStringLiteral("INV-%1").arg(70000 + iid * 13), daysAgo(o.age - 6), net, vat,
               id(creator)});
        for (size_t i = 0; i < billed; ++i) {
            const Line &l = o.lines[i];
            // The line key comes from the generator inside the statement, and the third hold
            // column is always the literal standard-rate code.
            w.run(QStringLiteral(
                      "insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, "
                      "il_account_code_id, il_job_code_id, il_desc, il_item_code, il_amount, "
                      "il_date, il_hold, il_hold2, il_hold3, il_user_id) values (gen_id(il_id, "
                      "1), :1, :2, :3, :4, :5, :6, :7, :8, 'SR', :9, :10, :11)"),
                  {id(iid), id(vatIds[0]), id(accountIds[size_t(l.account)]),
                   l.job >= 0 ? id(jobIds[size_t(l.job)]) : QVariant(), l.desc, l.code,
                   l.unit * l.qty, daysAgo(o.age - 5), accounts[l.account][0],
                   l.job >= 0 ? jobs[l.job][0] : QVariant(), id(creator)});
        }
        // Only the Exported state adds to the batch totals and gets a deferred update.
        if (exported) {
            batchNet += net;
            batchVat += vat;
            ++batchCount;
            // Captures the Writer by reference and the batch number and order by value; the update
            // runs in the loop at the end, while the Writer still exists.
            afterBatch.push_back([&w, iid, batchNumber, o] {
                w.run(QStringLiteral("update invoices set i_export_batch = :1, "
                                     "i_exported_date = :2 where i_id = :3"),
                      {batchNumber, daysAgo(o.age - 8), id(iid)});
            });
        }
    }

    // :3 is bound twice, so the batch's date and exported date are the same day, 30 days ago; with
    // the demo orders the batch holds one invoice of 246.80 net and 49.36 VAT.
    w.run(QStringLiteral("insert into export_batches (eb_id, eb_number, eb_date, eb_user_id, "
                         "eb_no_invoices, eb_net_total, eb_vat_total, eb_exported, "
                         "eb_date_exported, eb_cfacs_ref) "
                         "values (:1, :2, :3, 1, :4, :5, :6, 'F', :3, 'ACC-2041')"),
          {id(batchId), batchNumber, daysAgo(30), batchCount, batchNet, batchVat});
    // Each exported invoice is now given the batch number and a date 8 days after its order.
    for (const auto &stamp : afterBatch)
        stamp();
    // Nothing of the fill is committed before this point.
    scope.commit();
}
