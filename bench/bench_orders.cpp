// The order screens and searches on a database of an organisation's five busy years
// (tavermoss-db demo --scale 1: 200,000 orders, about 1,000,000 lines, 50,000 vendors),
// measured against the bare Firebird client doing the same work in the same run.
//
//   bench_orders [DATABASE [SERVER-DATABASE]]   (best of 5)
//
// Without DATABASE a scale-1 database is made in a temporary folder first (minutes).
// SERVER-DATABASE ("host[/port]:alias", reached with TAVERMOSS_TEST_USER and
// TAVERMOSS_TEST_PASSWORD) runs every measurement a second time through a server,
// where each round trip costs and per-row queries show. Orders saved by the last
// measurement stay in the database.
//
//   - opening the authorisation screen (its vendor drop-down over every vendor, the
//     waiting orders, the first order and its lines) against the bare queries of the
//     same rows, target 1.5;
//   - the vendor drop-down alone, and every list of the order search filled into a
//     list box, against the bare fetch of the same rows as text, target 1.5;
//   - opening the order entry and order search screens against the bare queries of
//     their drop-downs, target 1.5;
//   - raising and saving ten orders of 20 lines through the order screens' data module
//     (new order, lines with their net cost, number, total by the database,
//     authorisation test, commit) against bare prepared inserts, target 2.
// The table shows wall and processor time (the embedded engine's included; it moves
// less when others share the machine). The last line is the verdict over every wall-time
// ratio:
//   worst ratio R (target T): met      (or NOT met)

#include "BenchSetup.h"
#include "app/tools/DemoData.h"
#include "app/tools/ScaleData.h"
#include "data/cConfig.h"
#include "data/data.h"
#include "data/schema.h"
#include "kit/ColumnListBox.h"
#include "kit/ListFillers.h"
#include "kit/LookupCombo.h"
#include "orders/cOrders.h"
#include "orders/dOrder.h"
#include "orders/fAuthorise.h"
#include "orders/fOrder.h"
#include "orders/fSearchPO.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::bareFetch;
using bench::bind;
using bench::Connection;
using bench::firstInteger;
using bench::id;
using bench::Span;
using bench::Stopwatch;
using Table = bench::ComparisonTable;

constexpr double kScreenTarget = 1.5;
constexpr double kSaveTarget = 2.0;
constexpr int kRepeats = 5;
constexpr int kOrdersSaved = 10;
constexpr int kLinesPerOrder = 20;

Span bestOf(const std::function<void()> &work)
{
    return bench::bestOf(kRepeats, work);
}

struct SearchList {
    const char *name;
    QString sql;
    QStringList codes;
    QVariantList values;
};

std::vector<SearchList> searchLists(fb::Attachment &db, fb::Transaction &tr)
{
    const QDate today = QDate::currentDate();
    // Criteria of the scaled rows, not of orders an earlier run saved.
    const QString scaled = QStringLiteral("from orders where o_vendor_ref starting with 'REF-' "
                                          "order by o_id desc");
    const qint64 vendor = firstInteger(db, tr, "select first 1 o_vendor_id " + scaled);
    const qint64 person = firstInteger(db, tr, "select first 1 o_ordered_by " + scaled);
    const qint64 creator = firstInteger(db, tr, "select first 1 o_user_id " + scaled);
    const qint64 job = firstInteger(db, tr,
                                    "select first 1 ol_job_code_id from order_lines "
                                    "where ol_job_code_id is not null order by ol_id desc");
    const qint64 account = firstInteger(db, tr,
                                        "select first 1 ol_account_code_id from order_lines "
                                        "where ol_account_code_id is not null order by ol_id desc");
    auto id = [](qint64 v) { return QVariant::fromValue<qlonglong>(v); };
    return {
        {"all orders", "select o_id, o_order_number from orders order by o_order_number", {}, {}},
        {"date range (90 days)",
         "select o_id, o_order_number from orders where  o_order_date between :1 and :2 order "
         "by o_order_number",
         {"d", "d"},
         {QDateTime(today.addDays(-90), QTime(0, 0)), QDateTime(today.addDays(1), QTime(0, 0))}},
        {"vendor",
         "select o_id, o_order_number from orders where o_vendor_id = :1 order by o_order_number",
         {"n"},
         {id(vendor)}},
        {"un-invoiced",
         "select o.o_id, o.o_order_number from orders o where not exists ( select * from "
         "invoices i                    where i.i_order_id = o.o_id) order by o.o_order_number",
         {},
         {}},
        {"job code",
         "select distinct o.o_id, o.o_order_number from orders o, order_lines ol where o.o_id = "
         "ol.ol_order_id and   ol.ol_job_code_id = :1",
         {"n"},
         {id(job)}},
        {"ordering officer",
         "select o.o_id, o.o_order_number from orders o, order_people op where  o.o_ordered_by = "
         "op.op_id and    op.op_id = :1 order by o.o_order_number ",
         {"n"},
         {id(person)}},
        {"authorising user",
         "select o.o_id, o.o_order_number from orders o where o.o_authorised_user_id = :1 order "
         "by o.o_number",
         {"n"},
         {id(1)}},
        {"ordering user",
         "select o.o_id, o.o_order_number from orders o where o.o_user_id = :1 order by "
         "o.o_number",
         {"n"},
         {id(creator)}},
        {"account code",
         "select distinct o.o_id, o.o_order_number from orders o, order_lines ol where o.o_id = "
         "ol.ol_order_id and   ol.ol_account_code_id = :1",
         {"n"},
         {id(account)}},
        {"item code prefix",
         "select o_id, o_order_number from Orders where o_id in ( select ol_order_id from "
         "order_lines                 where ol_item_code like :1) ",
         {"s"},
         {QStringLiteral("PAP-A4-80-1%")}},
    };
}

void setField(TData *data, const char *field, const QVariant &value)
{
    data->Field(data->FieldIndex(QLatin1String(field))).SetValue(value);
}

// Ten orders raised and saved through the order screens' data module, each committed.
void saveThroughModule(int round)
{
    TDmOrder module;
    for (int o = 0; o < kOrdersSaved; ++o) {
        module.StartNewOrder();
        TData *order = module.Order().Data();
        setField(order, "o_vendor_id", QVariant::fromValue<qlonglong>(1));
        setField(order, "o_ordered_by", QVariant::fromValue<qlonglong>(1));
        setField(order, "o_vendor_ref", QStringLiteral("BENCH-%1-%2").arg(round).arg(o));
        for (int l = 0; l < kLinesPerOrder; ++l) {
            module.AddLine();
            TData *line = module.Order().Lines().Data();
            setField(line, "ol_item_desc", QStringLiteral("Bench item %1").arg(l));
            setField(line, "ol_item_code", QStringLiteral("BN-%1").arg(l));
            setField(line, "ol_unit_price", 1.25 + l);
            setField(line, "ol_quantity", 3.0);
            module.UpdateLinePrice();
        }
        module.SaveNewOrder(false);
    }
}

// The same rows with bare prepared inserts, each order committed.
void saveBare(fb::Attachment &db, qint64 userId, int round)
{
    fb::Transaction tr(db);
    tr.start();
    fb::Statement orderId(db, "select gen_id(o_id, 1), gen_id(purchase_no, 1) from dual");
    fb::Statement insertOrder(
        db, "insert into orders (o_id, o_vendor_id, o_date, o_order_number, o_vendor_ref, "
            "o_order_date, o_ordered_by, o_invoiced, o_partial, o_printed, o_authorised, "
            "o_user_id) values (:1, 1, :2, :3, :4, :2, 1, 'F', 'F', 'F', 'F', :5)");
    fb::Statement insertLine(
        db, "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, "
            "ol_unit_price, ol_quantity, ol_price, ol_date, ol_user_id) "
            "values (gen_id(ol_id, 1), :1, :2, :3, :4, :5, :6, :7, :8)");
    fb::Statement total(db, "update orders o set o.o_total_amt = (select sum(ol_price) from "
                            "order_lines where ol_order_id = o.o_id) where o.o_id = :1");
    for (int o = 0; o < kOrdersSaved; ++o) {
        orderId.openCursor(tr);
        orderId.fetchNext();
        const qint64 id = orderId.column(0).toInt64();
        const qint64 number = orderId.column(1).toInt64() + 10000;
        orderId.closeCursor();
        const QDateTime now = QDateTime::currentDateTime();
        bind(insertOrder,
             {QVariant::fromValue<qlonglong>(id), now, QStringLiteral("PO%1").arg(number),
              QStringLiteral("BARE-%1-%2").arg(round).arg(o),
              QVariant::fromValue<qlonglong>(userId)});
        insertOrder.execute(tr);
        for (int l = 0; l < kLinesPerOrder; ++l) {
            bind(insertLine,
                 {QVariant::fromValue<qlonglong>(id), QStringLiteral("Bench item %1").arg(l),
                  QStringLiteral("BN-%1").arg(l), 1.25 + l, 3.0, (1.25 + l) * 3.0, now,
                  QVariant::fromValue<qlonglong>(userId)});
            insertLine.execute(tr);
        }
        bind(total, {QVariant::fromValue<qlonglong>(id)});
        total.execute(tr);
        tr.commitRetaining();
    }
    tr.commit();
}

void runPass(const QString &title, const Connection &c, Table &table)
{
    TDM dm;
    dm.DB.connect(c.where, c.user, c.password);
    dm.UserId = 1;
    dm.LoadCodingFlags();
    fb::Attachment bare;
    bare.connect(c.where, c.user, c.password);
    table.header(title);

    {
        fb::TransactionScope scope(bare);
        qint64 rows = 0;
        const Span ours = bestOf([] {
            auto *screen = new TFmAuthorise(nullptr);
            screen->FormClose();
            delete screen;
        });
        const Span plain = bestOf([&] {
            fb::Transaction &tr = scope.transaction();
            rows = bareFetch(bare, tr, "select u_authorisation_level from users where u_id = 1");
            rows += bareFetch(bare, tr, "select v_id, v_name from vendors order by v_name");
            rows += bareFetch(bare, tr,
                              "select o.o_id, o.o_order_number, o_total_amt from orders o where "
                              "( (o.o_authorised <> 'T') or (o.o_authorised is null) or       "
                              "(o.o_authorised = '') ) order by o.o_order_number");
            const qint64 first = firstInteger(
                bare, tr,
                "select first 1 o.o_id from orders o where ( (o.o_authorised <> 'T') or "
                "(o.o_authorised is null) or (o.o_authorised = '') ) order by o.o_order_number");
            rows += bareFetch(bare, tr, "select * from orders where o_id = :1",
                              {QVariant::fromValue<qlonglong>(first)});
            rows += bareFetch(bare, tr, "select * from order_lines where ol_order_id = :1",
                              {QVariant::fromValue<qlonglong>(first)});
        });
        table.row("authorisation screen opens", ours, plain, kScreenTarget, rows);
    }
    {
        // What the two order screens show when they open: their drop-downs.
        fb::TransactionScope scope(bare);
        const char *const lists[] = {
            "select v_id, v_name from vendors order by v_name",
            "select op_id, op_name from order_people order by op_name",
            "select ac_id, ac_code from account_codes order by ac_code",
            "select jc_id, jc_code from job_codes order by jc_code",
            "select jc_id, jc_code, jc_desc from job_codes order by jc_code",
            "select ac_id, ac_code, ac_desc from account_codes order by ac_code",
            "select u_id, u_name from users order by u_name"};
        auto bareLists = [&](int from, int to) {
            qint64 rows = 0;
            for (int i = from; i < to; ++i)
                rows += bareFetch(bare, scope.transaction(), QString::fromLatin1(lists[i]));
            return rows;
        };
        qint64 rows = 0;
        Span ours = bestOf([] {
            auto *screen = new TFmOrder(nullptr);
            screen->FormClose();
            delete screen;
        });
        Span plain = bestOf([&] { rows = bareLists(0, 4); });
        table.row("order entry screen opens", ours, plain, kScreenTarget, rows);
        ours = bestOf([] {
            auto *screen = new TFmSearchPO(nullptr);
            screen->FormClose();
            delete screen;
        });
        plain = bestOf([&] { rows = bareLists(0, 2) + bareLists(4, 7) + bareLists(6, 7); });
        table.row("order search screen opens", ours, plain, kScreenTarget, rows);
    }

    {
        fb::TransactionScope scope(bare);
        fb::Transaction tr(dm.DB);
        tr.start();
        qint64 rows = 0;
        kit::TLookupCombo combo;
        const Span ours = bestOf([&] {
            TPList vendors;
            dm.VendorList(vendors, tr);
            kit::FillComboGrid(&combo, vendors, {QStringLiteral("Vendor Name")});
        });
        const Span plain = bestOf([&] {
            rows = bareFetch(bare, scope.transaction(),
                             "select v_id, v_name from vendors order by v_name");
        });
        table.row("vendor drop-down", ours, plain, kScreenTarget, rows);
    }

    {
        fb::TransactionScope scope(bare);
        fb::Transaction tr(dm.DB);
        tr.start();
        kit::TColumnListBox listBox;
        for (const SearchList &list : searchLists(bare, scope.transaction())) {
            qint64 rows = 0;
            const Span ours = bestOf([&] {
                TPList items;
                dm.FillList(list.sql, items, tr, list.codes, list.values);
                kit::FillListBox(&listBox, items);
            });
            const Span plain =
                bestOf([&] { rows = bareFetch(bare, scope.transaction(), list.sql, list.values); });
            table.row(QStringLiteral("search list: %1").arg(QLatin1String(list.name)), ours, plain,
                      kScreenTarget, rows);
        }
    }

    {
        int round = 0;
        const Span ours = bestOf([&] { saveThroughModule(++round); });
        const Span plain = bestOf([&] { saveBare(bare, dm.UserId, ++round); });
        table.row(
            QStringLiteral("save %1 orders of %2 lines").arg(kOrdersSaved).arg(kLinesPerOrder),
            ours, plain, kSaveTarget, qint64(kOrdersSaved) * (kLinesPerOrder + 1));
    }
}

int run(const QStringList &args)
{
    return bench::compareOnScaleDatabase(args, kScreenTarget, {40, "bare s", true}, runPass);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runMain<QApplication>(argc, argv, "bench_orders", kScreenTarget, run);
}
