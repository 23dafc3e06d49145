// Fetch and append costs of the data layer over a table of order lines, measured
// against the bare Firebird client doing the same work in the same run.
//
//   bench_fetch [ROWS [REPEATS]]     (defaults: 1,000,000 lines, best of 3)
//
// A fresh embedded database is made from the schema script in a temporary folder
// and filled with ROWS order lines (five per order) in one transaction through one
// prepared statement. Then:
//   - a TData over the whole table is opened, a line appended and posted, to show
//     that this costs the rows looked at and not the table;
//   - eight columns of the kind a grid of lines shows are fetched for every row through the
//     bare OO API, TSimpleData and TData, first reading one integer per row, then
//     converting every value to text, and each path is compared with the bare one.
// The last line is the verdict over every data-set path, target 1.2:
//   worst ratio R (target 1.20): met      (or NOT met)

#include "BenchTiming.h"
#include "base/Failure.h"
#include "data/Catalogue.h"
#include "data/cData.h"
#include "data/cSimpleData.h"
#include "data/schema.h"
#include "fb/Attachment.h"
#include "fb/Master.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <firebird/Interface.h>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using bench::Sequence;
using Clock = std::chrono::steady_clock;

// Wall seconds since start, as a double, on the steady clock so that changes to the system clock
// do not move it.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of the whole process (the embedded engine's threads included). On a
// shared machine it moves far less than the wall clock when others compete for
// the processors.
double processSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Line i belongs to order i / 5 + 1 and has line order i % 5 + 1, so the default 1,000,000 lines
// give 200,000 orders of five lines each.
constexpr int kLinesPerOrder = 5;
// Every data-set path within this factor of the bare client.
constexpr double kTarget = 1.2;
// The fill gives account codes the keys 1 to 40 and job codes 1 to 120, and each line takes a
// random key in those ranges, so every line points at a code that exists.
constexpr int kAccountCodes = 40;
constexpr int kJobCodes = 120;

// The columns a grid of order lines shows: two integers, two texts, three amounts
// and the line's date. Column 1 (the order) is the integer every plain pass reads.
const char *const kGridSelect = "select ol_id, ol_order_id, ol_item_code, ol_hold, "
                                "ol_unit_price, ol_quantity, ol_price, ol_date "
                                "from order_lines";
// barePlainPass reads this column as a 32-bit integer, and the data-layer plain passes read it
// with AsInteger or Value().toLongLong(); the sums must match across paths.
constexpr int kReadColumn = 1;

// ---------------------------------------------------------------------------
// Memory of the process, as the kernel counts it.

struct Memory {
    // Both fields stay -1 when /proc/self/status cannot be read, which megabytes prints as "n/a".
    qint64 peakKb = -1;     // VmHWM
    qint64 residentKb = -1; // VmRSS
};

// Reads the kernel's per-process status text and takes the first number after each key, in kB;
// other lines are ignored.
Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return m;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        auto value = [&line](const char *key) {
            // For a line such as "VmRSS:    123456 kB", this cuts off the key, trims the spaces,
            // keeps the part before the first space and converts it, giving 123456; text that does
            // not convert gives 0.
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
        };
        if (line.startsWith("VmHWM:"))
            m.peakKb = value("VmHWM:");
        else if (line.startsWith("VmRSS:"))
            m.residentKb = value("VmRSS:");
    }
    return m;
}

// Starts the peak count again from the present resident size (Linux 4.0 and later).
bool resetPeak()
{
    // Writing to clear_refs only needs write access to the process's own entry; when the file is
    // missing or cannot be opened the peak is not restarted, and the caller says so in its report.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly))
        return false;
    // Success means the kernel took the one byte written.
    return clear.write("5") == 1;
}

QString megabytes(qint64 kb)
{
    return kb < 0 ? QStringLiteral("n/a")
                  : QString::number(double(kb) / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

// ---------------------------------------------------------------------------
// Filling the database.

struct FillResult {
    // orders is derived from lines, rounded up; the seconds and CPU fields hold the insert loops
    // and the commit, each timed on its own.
    qint64 orders = 0;
    qint64 lines = 0;
    double orderSeconds = 0;
    double lineSeconds = 0;
    double commitSeconds = 0;
    double orderCpu = 0;
    double lineCpu = 0;
};

// Prepares sql, lets bind set its parameters, and returns the first column of the first row as a
// 64-bit integer; a query that yields no row throws a Failure naming the SQL.
qint64 singleInteger(fb::Attachment &db, fb::Transaction &tr, const QString &sql,
                     const std::function<void(fb::Statement &)> &bind)
{
    fb::Statement s(db, sql);
    bind(s);
    s.openCursor(tr);
    if (!s.fetchNext())
        throw Failure(QStringLiteral("No row from: %1").arg(sql));
    const qint64 value = s.column(0).toInt64();
    s.closeCursor();
    return value;
}

// Moves a generator past the keys the fill gave out itself.
void advanceGenerator(fb::Attachment &db, fb::Transaction &tr, const QString &generator, qint64 by)
{
    // gen_id with a step adds `by` to the generator and returns the new value; the value is read
    // and dropped, since only the side effect is wanted.
    singleInteger(
        db, tr,
        QStringLiteral("select gen_id(%1, cast(:1 as bigint)) from rdb$database").arg(generator),
        [by](fb::Statement &s) { s.setInt(0, by); });
}

// Inserts count rows with keys 1..count given directly, so the generator is moved on afterwards by
// the same count; every statement runs in the caller's transaction, which the caller commits.
void fillCodes(fb::Attachment &db, fb::Transaction &tr, const QString &table, const QString &prefix,
               const QString &generator, int count, qint64 userId)
{
    // Both placeholders %1 and %2 are filled by one arg call, so "account_codes" and "ac" give
    // columns ac_id, ac_code and so on.
    fb::Statement insert(db, QStringLiteral("insert into %1 (%2_id, %2_code, %2_desc, %2_date, "
                                            "%2_user_id) values (:1, :2, :3, :4, :5)")
                                 .arg(table, prefix));
    const QDateTime when(QDate(2022, 4, 1), QTime(9, 0));
    for (int i = 1; i <= count; ++i) {
        insert.setInt(0, i);
        // Codes step by seven: for prefix "ac", row 1 gets "AC1007" and row 2 "AC1014".
        insert.setString(1, prefix.toUpper() + QString::number(1000 + i * 7));
        insert.setString(2, QStringLiteral("Cost centre %1 of the %2 list").arg(i).arg(table));
        insert.setDateTime(3, when);
        insert.setInt(4, userId);
        insert.execute(tr);
    }
    advanceGenerator(db, tr, generator, count);
}

// Makes every value first, then inserts orders and lines with one prepared statement each, all in
// one transaction committed at the end, and times each insert loop and the commit apart.
FillResult fill(fb::Attachment &db, qint64 lineCount, qint64 userId)
{
    static const char *const kStock[] = {"STA", "ICT", "FUR", "CLN", "CAT", "LAB", "PPE", "MNT"};
    FillResult result;
    result.lines = lineCount;
    // Rounded up, so a partial last order still exists: 7 lines give (7 + 4) / 5 = 2 orders.
    result.orders = (lineCount + kLinesPerOrder - 1) / kLinesPerOrder;

    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    fillCodes(db, tr, QStringLiteral("account_codes"), QStringLiteral("ac"),
              QStringLiteral("ac_id"), kAccountCodes, userId);
    fillCodes(db, tr, QStringLiteral("job_codes"), QStringLiteral("jc"), QStringLiteral("jc_id"),
              kJobCodes, userId);

    // Orders get their totals from their lines, so the lines of each order are made
    // first and kept for the second pass. Values are made before the clock starts,
    // so the rates below are those of the inserts.
    struct Line {
        double unitPrice, quantity, price;
    };
    // Line values are kept because the orders are inserted before their lines yet need the totals
    // of those lines.
    std::vector<Line> lines(static_cast<size_t>(lineCount));
    std::vector<double> orderTotals(size_t(result.orders), 0.0);
    Sequence random;
    for (qint64 i = 0; i < lineCount; ++i) {
        Line &l = lines[size_t(i)];
        // Unit prices run from 0.50 to 500.49 in whole cents.
        l.unitPrice = double(50 + random.below(50000)) / 100.0;
        // One line in ten, on average, takes a half-unit quantity from 0.5 to 20; the others take
        // a whole number from 1 to 24.
        l.quantity = random.below(10) == 0 ? 0.5 * (1 + random.below(40)) : 1 + random.below(24);
        // The price is rounded to cents: 12.34 times 2.5 gives 30.85.
        l.price = std::round(l.unitPrice * l.quantity * 100.0) / 100.0;
        // The order's total adds the already rounded line prices, so it matches what a sum of its
        // lines would give.
        orderTotals[size_t(i / kLinesPerOrder)] += l.price;
    }

    // An order about every five minutes: 200,000 orders cover two years.
    const QDateTime firstOrder(QDate(2021, 1, 4), QTime(8, 30));
    std::vector<QDateTime> orderDates(size_t(result.orders));
    for (qint64 o = 0; o < result.orders; ++o)
        orderDates[size_t(o)] = firstOrder.addSecs(o * 313);

    // The clock starts here, after every value has been made, so the rate printed later covers the
    // inserts and the generator step only.
    Clock::time_point start = Clock::now();
    double cpuStart = processSeconds();
    {
        fb::Statement insert(
            db, QStringLiteral("insert into orders (o_id, o_date, o_number, o_order_number, "
                               "o_total_amt, o_vat_rate, o_vat_amount, o_order_date, "
                               "o_requisition_number, o_invoiced, o_partial, o_printed, "
                               "o_authorised, o_user_id) "
                               "values (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, "
                               ":13, :14)"));
        for (qint64 o = 0; o < result.orders; ++o) {
            const QDateTime &when = orderDates[size_t(o)];
            // The running sum of doubles is rounded again to whole cents before it is stored.
            const double total = std::round(orderTotals[size_t(o)] * 100.0) / 100.0;
            insert.setInt(0, o + 1);
            insert.setDateTime(1, when);
            insert.setInt(2, o + 1);
            insert.setString(3, QStringLiteral("PO") + QString::number(100000 + o));
            insert.setDouble(4, total);
            insert.setDouble(5, 20.0);
            // VAT at 20 percent rounded to cents: a total of 123.45 gives round(2469.0) / 100 =
            // 24.69.
            insert.setDouble(6, std::round(total * 20.0) / 100.0);
            insert.setDateTime(7, when);
            insert.setString(8, QStringLiteral("RQ") + QString::number(500000 + o * 3));
            // Every third order, counting from the first (o = 0), is left uninvoiced.
            insert.setString(9, o % 3 == 0 ? QStringLiteral("F") : QStringLiteral("T"));
            insert.setString(10, QStringLiteral("F"));
            insert.setString(11, QStringLiteral("T"));
            insert.setString(12, QStringLiteral("T"));
            insert.setInt(13, userId);
            insert.execute(tr);
        }
    }
    // Orders took the keys 1..orders directly, so the o_id generator is moved on by that many.
    advanceGenerator(db, tr, QStringLiteral("o_id"), result.orders);
    result.orderSeconds = secondsSince(start);
    result.orderCpu = processSeconds() - cpuStart;

    start = Clock::now();
    cpuStart = processSeconds();
    {
        fb::Statement insert(
            db, QStringLiteral("insert into order_lines (ol_id, ol_order_id, ol_account_code_id, "
                               "ol_job_code_id, ol_item_code, ol_unit_price, ol_quantity, "
                               "ol_price, ol_line_order, ol_date, ol_hold, ol_hold2, ol_user_id) "
                               "values (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13)"));
        // The random sequence carries on from the value pass, so the codes chosen here are the
        // same on every run with the same ROWS.
        for (qint64 i = 0; i < lineCount; ++i) {
            const Line &l = lines[size_t(i)];
            const qint64 order = i / kLinesPerOrder;
            insert.setInt(0, i + 1);
            insert.setInt(1, order + 1);
            insert.setInt(2, 1 + random.below(kAccountCodes));
            insert.setInt(3, 1 + random.below(kJobCodes));
            insert.setString(4, QString::fromLatin1(kStock[random.below(8)]) + u'-' +
                                    QString::number(10000 + random.below(90000)));
            insert.setDouble(5, l.unitPrice);
            insert.setDouble(6, l.quantity);
            insert.setDouble(7, l.price);
            insert.setInt(8, i % kLinesPerOrder + 1);
            // A line takes its order's date, so every line of an order has one timestamp.
            insert.setDateTime(9, orderDates[size_t(order)]);
            // One line in nine is held for a budget check.
            if (i % 9 == 4)
                insert.setString(10, QStringLiteral("BUDGET"));
            else
                insert.setNull(10);
            // The second hold column is always null.
            insert.setNull(11);
            insert.setInt(12, userId);
            insert.execute(tr);
        }
    }
    // Lines took the keys 1..lineCount directly, so the ol_id generator is moved on by that many.
    advanceGenerator(db, tr, QStringLiteral("ol_id"), lineCount);
    result.lineSeconds = secondsSince(start);
    result.lineCpu = processSeconds() - cpuStart;

    start = Clock::now();
    // The commit is timed on its own because it writes out the whole fill at once.
    scope.commit();
    result.commitSeconds = secondsSince(start);
    return result;
}

// ---------------------------------------------------------------------------
// The bare client: prepare, open a cursor with the described output, fetch into
// one buffer and read the values where the metadata says they lie.

struct BareColumn {
    // type has its low (nullable) bit cleared; scale is the power of ten applied to integer types;
    // offset and nullOffset locate the value and its null indicator in the fetched message buffer.
    unsigned type = 0;
    int scale = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// Gets a status object from the master interface and wraps it so that any error in a call throws a
// Firebird exception; the status is disposed of when the guard goes out of scope.
struct StatusGuard {
    StatusGuard() : status(fb::master()->getStatus()), wrapper(status) {}
    ~StatusGuard() { status->dispose(); }
    Firebird::IStatus *status;
    Firebird::ThrowStatusWrapper wrapper;
};

// Holds a reference-counted interface and releases it on scope exit unless ptr was cleared first,
// as bareSelect does after close and free.
template <typename T> struct Released {
    T *ptr = nullptr;
    ~Released()
    {
        if (ptr)
            ptr->release();
    }
};

// Copies the bytes out with memcpy, so a value can be read from any offset in the buffer whatever
// its alignment.
template <typename T> T load(const unsigned char *p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Two digits with a leading zero: 7 gives "07"; only the last two digits of larger numbers are
// kept, so 123 gives "23".
QString twoDigits(unsigned n)
{
    const char text[2] = {char('0' + n / 10 % 10), char('0' + n % 10)};
    return QString::fromLatin1(text, 2);
}

// The text of one value, as the data layer's AsString gives it: numbers in full,
// a date without a time of day as a date alone.
QString bareText(const BareColumn &c, const unsigned char *row)
{
    // A non-zero null indicator means SQL NULL, which gives an empty text.
    if (load<short>(row + c.nullOffset))
        return QString();
    const unsigned char *p = row + c.offset;
    switch (c.type) {
    case SQL_VARYING:
        // A varying value starts with a two-byte length, followed by that many UTF-8 bytes.
        return QString::fromUtf8(reinterpret_cast<const char *>(p + 2), load<unsigned short>(p));
    case SQL_SHORT:
        // A scaled integer is turned into a double: 12345 at scale -2 gives 123.45, printed with
        // up to 15 significant digits.
        return c.scale == 0
                   ? QString::number(load<std::int16_t>(p))
                   : QString::number(load<std::int16_t>(p) * std::pow(10.0, c.scale), 'g', 15);
    case SQL_LONG:
        return c.scale == 0
                   ? QString::number(load<std::int32_t>(p))
                   : QString::number(load<std::int32_t>(p) * std::pow(10.0, c.scale), 'g', 15);
    case SQL_INT64:
        return c.scale == 0 ? QString::number(load<std::int64_t>(p))
                            : QString::number(
                                  double(load<std::int64_t>(p)) * std::pow(10.0, c.scale), 'g', 15);
    case SQL_DOUBLE:
        return QString::number(load<double>(p), 'g', 15);
    // A timestamp holds a date in its first four bytes and a time of day in the next four; the
    // engine's util interface splits both into parts.
    case SQL_TIMESTAMP: {
        unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
        Firebird::IUtil *util = fb::util();
        util->decodeDate(load<ISC_DATE>(p), &year, &month, &day);
        util->decodeTime(load<ISC_TIME>(p + 4), &hours, &minutes, &seconds, &fraction);
        QString text = QString::number(year) + u'-' + twoDigits(month) + u'-' + twoDigits(day);
        // The time is added only when any part is non-zero; a fraction below ten units counts as
        // zero, so a date at midnight prints as the date alone.
        if (hours || minutes || seconds || fraction / 10)
            text += u' ' + twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
        return text;
    }
    default:
        // Only the column types of kGridSelect are handled; any other type stops the benchmark
        // with a Failure.
        throw Failure(QStringLiteral("The bare path does not read column type %1").arg(c.type));
    }
}

struct PassResult {
    qint64 rows = 0;
    // rows counts the fetched rows; timePasses and printTable compare both fields between rounds
    // and between paths.
    qint64 check = 0; // what was read, summed, so no pass can skip its reads
};

// Runs the select through the bare client; visit sees each fetched row.
template <typename Visit>
PassResult bareSelect(fb::Attachment &db, fb::Transaction &tr, Visit &&visit)
{
    // Errors throw through the status wrapper; the Released holders give back the statement,
    // metadata and cursor if that happens.
    StatusGuard st;
    Firebird::ThrowStatusWrapper *status = &st.wrapper;
    Released<Firebird::IStatement> statement;
    // Prepared in SQL dialect 3, with the output metadata fetched at prepare time.
    statement.ptr = db.handle()->prepare(status, tr.handle(), 0, kGridSelect, 3,
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Released<Firebird::IMessageMetadata> meta;
    meta.ptr = statement.ptr->getOutputMetadata(status);
    const unsigned count = meta.ptr->getCount(status);
    std::vector<BareColumn> columns(count);
    for (unsigned i = 0; i < count; ++i) {
        // Clearing the low bit, which marks a nullable column, lets the type be compared with the
        // SQL_ constants in bareText.
        columns[i].type = meta.ptr->getType(status, i) & ~1u;
        columns[i].scale = meta.ptr->getScale(status, i);
        columns[i].offset = meta.ptr->getOffset(status, i);
        columns[i].nullOffset = meta.ptr->getNullOffset(status, i);
    }
    const unsigned length = meta.ptr->getMessageLength(status);
    // The message length is rounded up to whole 8-byte words, so 61 bytes take 8 words; the word
    // buffer keeps the row 8-byte aligned.
    std::vector<std::uint64_t> buffer((length + 7) / 8);
    auto *row = reinterpret_cast<unsigned char *>(buffer.data());

    Released<Firebird::IResultSet> cursor;
    // The cursor is opened with the statement's own output metadata, so each fetch writes one row
    // into the buffer at the offsets read above.
    cursor.ptr = statement.ptr->openCursor(status, tr.handle(), nullptr, nullptr, meta.ptr, 0);
    PassResult result;
    while (cursor.ptr->fetchNext(status, row) == Firebird::IStatus::RESULT_OK) {
        ++result.rows;
        // visit returns what it read as a number, and the sum goes into check so the reads cannot
        // be left out.
        result.check += visit(columns, row);
    }
    cursor.ptr->close(status);
    cursor.ptr = nullptr; // close released it
    statement.ptr->free(status);
    statement.ptr = nullptr;
    return result;
}

PassResult barePlainPass(fb::Attachment &db, fb::Transaction &tr)
{
    // A null order id counts as 0 in the sum.
    return bareSelect(db, tr, [](const std::vector<BareColumn> &columns, const unsigned char *row) {
        const BareColumn &c = columns[kReadColumn];
        return load<short>(row + c.nullOffset) ? qint64(0)
                                               : qint64(load<std::int32_t>(row + c.offset));
    });
}

PassResult bareTextPass(fb::Attachment &db, fb::Transaction &tr)
{
    // The texts vector is reused for every row, so the time goes to conversion rather than to
    // allocating a fresh list each row.
    std::vector<QString> texts;
    return bareSelect(db, tr,
                      [&texts](const std::vector<BareColumn> &columns, const unsigned char *row) {
                          texts.resize(columns.size());
                          qint64 size = 0;
                          for (size_t i = 0; i < columns.size(); ++i) {
                              texts[i] = bareText(columns[i], row);
                              // The text lengths, summed, are this pass's check value; the other
                              // text passes sum lengths too, so equal sums show equal texts in
                              // length.
                              size += texts[i].size();
                          }
                          return size;
                      });
}

// ---------------------------------------------------------------------------
// The same passes through the data layer.

PassResult simplePlainPass(fb::Attachment &db, fb::Transaction &tr)
{
    // TSimpleData walks the cursor with Eof and Next; Field(i) gives the current row's value.
    TSimpleData q(&db, &tr);
    q.SetSQL(QString::fromLatin1(kGridSelect));
    q.Execute();
    PassResult result;
    while (!q.Eof()) {
        ++result.rows;
        result.check += q.Field(kReadColumn).AsInteger();
        q.Next();
    }
    return result;
}

PassResult simpleTextPass(fb::Attachment &db, fb::Transaction &tr)
{
    TSimpleData q(&db, &tr);
    q.SetSQL(QString::fromLatin1(kGridSelect));
    q.Execute();
    const int count = q.FieldCount();
    std::vector<QString> texts(static_cast<size_t>(count));
    PassResult result;
    while (!q.Eof()) {
        ++result.rows;
        for (int i = 0; i < count; ++i) {
            texts[size_t(i)] = q.Field(i).AsString();
            result.check += texts[size_t(i)].size();
        }
        q.Next();
    }
    return result;
}

PassResult dataPlainPass(fb::Attachment &db, fb::Transaction &tr)
{
    // TData is opened with only a select statement here, so it is read forward with Eof and Next
    // like TSimpleData.
    TData d(&db, &tr);
    d.SetSelectSQL(QString::fromLatin1(kGridSelect));
    d.Open();
    PassResult result;
    while (!d.Eof()) {
        ++result.rows;
        result.check += d.Field(kReadColumn).AsInteger();
        d.Next();
    }
    return result;
}

// What a grid model does: rows fetched in bulk, values read by row and column.
PassResult dataFetchAllPlainPass(fb::Attachment &db, fb::Transaction &tr)
{
    TData d(&db, &tr);
    d.SetSelectSQL(QString::fromLatin1(kGridSelect));
    d.Open();
    // FetchAll brings every row in before any value is read, so RecordCount is the row count of
    // the whole table and the loop reads stored rows by index.
    d.FetchAll();
    PassResult result;
    const int rows = d.RecordCount();
    for (int row = 0; row < rows; ++row) {
        ++result.rows;
        result.check += d.Value(row, kReadColumn).toLongLong();
    }
    return result;
}

PassResult dataTextPass(fb::Attachment &db, fb::Transaction &tr)
{
    TData d(&db, &tr);
    d.SetSelectSQL(QString::fromLatin1(kGridSelect));
    d.Open();
    const int count = d.FieldCount();
    std::vector<QString> texts(static_cast<size_t>(count));
    PassResult result;
    while (!d.Eof()) {
        ++result.rows;
        for (int i = 0; i < count; ++i) {
            texts[size_t(i)] = d.Field(i).AsString();
            result.check += texts[size_t(i)].size();
        }
        d.Next();
    }
    return result;
}

PassResult dataFetchAllTextPass(fb::Attachment &db, fb::Transaction &tr)
{
    TData d(&db, &tr);
    d.SetSelectSQL(QString::fromLatin1(kGridSelect));
    d.Open();
    // The rows are all fetched first, then read by row and column, as a grid model does.
    d.FetchAll();
    const int count = d.FieldCount();
    std::vector<QString> texts(static_cast<size_t>(count));
    PassResult result;
    const int rows = d.RecordCount();
    for (int row = 0; row < rows; ++row) {
        ++result.rows;
        for (int i = 0; i < count; ++i) {
            // Each stored value is wrapped in a TFieldValue with no name so that its text comes
            // from the same AsString as the other data-layer paths.
            texts[size_t(i)] = TFieldValue(QString(), d.Value(row, i)).AsString();
            result.check += texts[size_t(i)].size();
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Timing and the report.

struct Timed {
    using Pass = std::function<PassResult(fb::Attachment &, fb::Transaction &)>;
    // best and bestCpu start at infinity so the first round's times always replace them; result
    // holds the last round's rows and check.
    Timed(const char *passName, Pass passBody) : name(passName), pass(std::move(passBody)) {}
    const char *name;
    Pass pass;
    double best = std::numeric_limits<double>::infinity();
    double bestCpu = std::numeric_limits<double>::infinity();
    PassResult result;
};

// Each pass runs once per round in a fresh transaction, with wall and CPU time taken around the
// pass alone; the best of each is kept.
void timePasses(fb::Attachment &db, std::vector<Timed> &passes, int repeats)
{
    // Rounds rather than one path at a time, so the engine's cache and the machine's
    // state change alike for every path.
    for (int round = 0; round < repeats; ++round) {
        for (Timed &t : passes) {
            fb::TransactionScope scope(db);
            const double cpuStart = processSeconds();
            const Clock::time_point start = Clock::now();
            const PassResult r = t.pass(db, scope.transaction());
            const double s = secondsSince(start);
            const double cpu = processSeconds() - cpuStart;
            // From the second round on a pass must read exactly the rows and check sum of its
            // previous round, or the run stops with a Failure naming the pass and round.
            if (round > 0 && (r.rows != t.result.rows || r.check != t.result.check))
                throw Failure(QStringLiteral("%1 read different values in round %2")
                                  .arg(QLatin1String(t.name))
                                  .arg(round + 1));
            t.result = r;
            t.best = std::min(t.best, s);
            t.bestCpu = std::min(t.bestCpu, cpu);
            std::printf("  round %d  %-36s %8.3f s  (cpu %.3f s)\n", round + 1, t.name, s, cpu);
            std::fflush(stdout);
        }
    }
}

std::vector<Timed> textPasses()
{
    // The bare path comes first, because printTable and the verdict divide every other path's time
    // by that of the first entry.
    return {
        {"bare OO API, every value to QString", bareTextPass},
        {"TSimpleData Next, Field().AsString", simpleTextPass},
        {"TData Next, Field().AsString", dataTextPass},
        {"TData FetchAll, Value() as text", dataFetchAllTextPass},
    };
}

// Prints each path's best time and its ratio to the first (bare) entry's, wall and CPU, and
// returns false when any path's rows or check sum differ from the bare path's.
bool printTable(const char *title, const std::vector<Timed> &passes)
{
    std::printf("\n%s\n", title);
    std::printf("  %-36s %10s %9s %12s %9s %9s %9s\n", "path", "rows", "seconds", "rows/s",
                "x bare", "cpu s", "x bare");
    const double bare = passes.front().best;
    const double bareCpu = passes.front().bestCpu;
    bool agree = true;
    for (const Timed &t : passes) {
        // rows/s divides the rows by the best wall time: 1,000,000 rows in 0.5 s print as 2000000.
        std::printf("  %-36s %10lld %9.3f %12.0f %8.2fx %9.3f %8.2fx\n", t.name,
                    static_cast<long long>(t.result.rows), t.best, double(t.result.rows) / t.best,
                    t.best / bare, t.bestCpu, t.bestCpu / bareCpu);
        if (t.result.rows != passes.front().result.rows ||
            t.result.check != passes.front().result.check)
            agree = false;
    }
    std::printf("  %s (check sum %lld)\n",
                agree ? "every path read the same values" : "THE PATHS READ DIFFERENT VALUES",
                static_cast<long long>(passes.front().result.check));
    return agree;
}

// The first rows as text through each path, compared value by value, so the text
// passes are known to do the same conversion.
bool compareTexts(fb::Attachment &db, int rowsToCompare)
{
    // All three readers share one transaction, so each sees the same committed rows.
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    std::vector<QStringList> bare;
    // The bare cursor is read to its end, but only the first rowsToCompare rows are kept as text.
    bareSelect(db, tr, [&](const std::vector<BareColumn> &columns, const unsigned char *row) {
        if (int(bare.size()) < rowsToCompare) {
            QStringList texts;
            for (const BareColumn &c : columns)
                texts << bareText(c, row);
            bare.push_back(texts);
        }
        return qint64(0);
    });

    TSimpleData q(&db, &tr);
    q.SetSQL(QString::fromLatin1(kGridSelect));
    q.Execute();
    TData d(&db, &tr);
    d.SetSelectSQL(QString::fromLatin1(kGridSelect));
    d.Open();
    int differences = 0;
    // TSimpleData and TData are moved on one row at a time in step with the kept bare rows, and
    // each value is compared with the bare path's text.
    for (int row = 0; row < int(bare.size()); ++row) {
        for (int i = 0; i < int(bare[size_t(row)].size()); ++i) {
            const QString &expected = bare[size_t(row)][i];
            const QString simple = q.Field(i).AsString();
            const QString data = d.Field(i).AsString();
            if (simple != expected || data != expected) {
                // Every difference is counted, but only the first five are printed.
                if (differences++ < 5)
                    std::printf("  row %d column %d: bare '%s', TSimpleData '%s', TData '%s'\n",
                                row, i, qPrintable(expected), qPrintable(simple), qPrintable(data));
            }
        }
        q.Next();
        d.Next();
    }
    std::printf("  text of the first %d rows: %s\n", int(bare.size()),
                differences == 0 ? "identical in all three paths"
                                 : qPrintable(QStringLiteral("%1 differences").arg(differences)));
    return differences == 0;
}

// Opens a data set over every order line with the catalogue's statements, appends
// and posts one line, and rolls back so the table keeps its size.
void appendToLargeTable(fb::Attachment &db, qint64 userId, qint64 tableRows)
{
    using Catalogue::Kind;
    // The OrderLines statements come from the catalogue, looked up by kind; Catalogue::number maps
    // the table and kind to an index into items.
    const auto &items = Catalogue::items();
    auto text = [&items](Kind kind) {
        return items[size_t(Catalogue::number(Catalogue::OrderLines, kind))].Text;
    };

    // The peak count is restarted before Open where the kernel allows it, so the "after" peak
    // reflects this data set rather than the fill.
    const bool reset = resetPeak();
    const Memory before = memory();

    // A plain transaction, started by hand and rolled back at the end, so the appended line never
    // reaches the table.
    fb::Transaction tr(db);
    tr.start();
    TData d(&db, &tr);
    d.SetSelectSQL(text(Catalogue::Select));
    d.SetRefreshSQL(text(Catalogue::Refresh));
    d.SetInsertSQL(text(Catalogue::Insert));
    d.SetUpdateSQL(text(Catalogue::Update));
    d.SetDeleteSQL(text(Catalogue::Delete));
    d.KeyField = QStringLiteral("ol_id");
    d.FieldPrefix = QStringLiteral("ol");
    d.UserId = userId;

    Clock::time_point start = Clock::now();
    d.Open();
    const double openSeconds = secondsSince(start);
    // The rows held right after Open, printed next to the open time to show how many rows Open
    // fetched for a table of tableRows lines.
    const int afterOpen = d.RecordCount();

    start = Clock::now();
    d.Append();
    const double appendSeconds = secondsSince(start);
    d.FieldByName(QStringLiteral("ol_order_id")).SetAsInteger(1);
    d.FieldByName(QStringLiteral("ol_account_code_id")).SetAsInteger(1);
    d.FieldByName(QStringLiteral("ol_job_code_id")).SetAsInteger(1);
    d.FieldByName(QStringLiteral("ol_item_desc")).SetAsString(QStringLiteral("Toner, black"));
    d.FieldByName(QStringLiteral("ol_item_code")).SetAsString(QStringLiteral("ICT-20417"));
    d.FieldByName(QStringLiteral("ol_unit_price")).SetAsFloat(41.25);
    d.FieldByName(QStringLiteral("ol_quantity")).SetAsFloat(4);
    d.FieldByName(QStringLiteral("ol_price")).SetAsFloat(165.0);
    d.FieldByName(QStringLiteral("ol_line_order")).SetAsInteger(6);

    start = Clock::now();
    // The key, date and user of the new line are read back after Post; the report prints them as
    // what Append stamped.
    d.Post();
    const double postSeconds = secondsSince(start);
    const qint64 newKey = d.FieldByName(QStringLiteral("ol_id")).AsInteger();
    const QString stampedDate = d.FieldByName(QStringLiteral("ol_date")).AsString();
    const qint64 stampedUser = d.FieldByName(QStringLiteral("ol_user_id")).AsInteger();
    // RecordCount and CanFetchMore after Post show how many rows the data set holds and whether
    // the cursor has rows left unread.
    const int afterPost = d.RecordCount();
    const bool more = d.CanFetchMore();
    const Memory after = memory();

    // Rolling back removes the posted line, so the timed passes that follow read exactly the
    // filled rows.
    tr.rollback();

    std::printf("\nOpen, Append and Post on a TData over all %lld order lines "
                "(the catalogue's OrderLines statements)\n",
                static_cast<long long>(tableRows));
    std::printf("  Open                 %9.3f ms   rows fetched: %d\n", openSeconds * 1e3,
                afterOpen);
    std::printf("  Append (with stamp)  %9.3f ms   new key ol_id = %lld, ol_date %s, "
                "ol_user_id %lld\n",
                appendSeconds * 1e3, static_cast<long long>(newKey), qPrintable(stampedDate),
                static_cast<long long>(stampedUser));
    std::printf("  Post                 %9.3f ms\n", postSeconds * 1e3);
    std::printf("  Open + Append + Post %9.3f ms\n",
                (openSeconds + appendSeconds + postSeconds) * 1e3);
    std::printf("  RecordCount() after Post: %d (cursor has more rows: %s)\n", afterPost,
                more ? "yes" : "no");
    std::printf("  peak RSS before %s, after %s%s; resident before %s, after %s\n",
                qPrintable(megabytes(before.peakKb)), qPrintable(megabytes(after.peakKb)),
                reset ? " (peak count restarted before Open)" : "",
                qPrintable(megabytes(before.residentKb)), qPrintable(megabytes(after.residentKb)));
    std::printf("  the appended line was rolled back; the table keeps %lld rows\n",
                static_cast<long long>(tableRows));
}

// Makes the database, fills it, runs the append, text check and timing passes, prints the tables
// and the verdict line; the exit code is 0 only when every agreement check passes, whatever the
// verdict.
int run(qint64 rows, int repeats)
{
    // The folder and the database in it are deleted when folder goes out of scope at the end of
    // run.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavermoss-bench-XXXXXX"));
    if (!folder.isValid())
        throw Failure(QStringLiteral("No temporary folder for the benchmark database"));
    const QString path = folder.filePath(QStringLiteral("bench.fdb"));

    std::printf("Tavermoss fetch benchmark\n");
    std::printf("  order lines: %lld, repeats: %d (best reported), Qt %s, database %s\n",
                static_cast<long long>(rows), repeats, qVersion(), qPrintable(path));
    std::printf("  TZ %s\n", qEnvironmentVariableIsEmpty("TZ")
                                 ? "not set"
                                 : qPrintable(QStringLiteral("= ") + qEnvironmentVariable("TZ")));

    fb::Attachment db;
    Clock::time_point start = Clock::now();
    // The last argument is passed as a password when the database is created from the schema
    // script.
    Schema::createDatabase(db, path, QStringLiteral("SYSDBA"), QString(),
                           QStringLiteral("Bench-Initial-Pw7"));
    std::printf("  database created from the schema script in %.3f s\n", secondsSince(start));

    qint64 userId = 0;
    {
        fb::TransactionScope scope(db);
        // The fill stamps every row with the key of the user named "Super"; a schema without that
        // user stops the run here with a Failure.
        userId = singleInteger(db, scope.transaction(),
                               QStringLiteral("select u_id from users where u_user_name = :1"),
                               [](fb::Statement &s) { s.setString(0, QStringLiteral("Super")); });
    }

    const FillResult filled = fill(db, rows, userId);
    std::printf("\nFill (one transaction, one prepared statement per table)\n");
    std::printf("  orders       %10lld rows %8.3f s %10.0f rows/s  (cpu %.3f s)\n",
                static_cast<long long>(filled.orders), filled.orderSeconds,
                double(filled.orders) / filled.orderSeconds, filled.orderCpu);
    std::printf("  order lines  %10lld rows %8.3f s %10.0f rows/s  (cpu %.3f s)\n",
                static_cast<long long>(filled.lines), filled.lineSeconds,
                double(filled.lines) / filled.lineSeconds, filled.lineCpu);
    std::printf("  commit                       %8.3f s\n", filled.commitSeconds);
    std::printf("  database file %s\n", qPrintable(megabytes(QFileInfo(path).size() / 1024)));

    appendToLargeTable(db, userId, rows);

    std::printf("\nText conversion check\n");
    // The first 2000 rows are compared value by value before any timing, so the text passes are
    // known to produce the same strings.
    const bool textsAgree = compareTexts(db, 2000);

    std::printf("\nFetching every row of: %s\n", kGridSelect);
    std::vector<Timed> plain = {
        {"bare OO API, one integer", barePlainPass},
        {"TSimpleData Next, Field().AsInteger", simplePlainPass},
        {"TData Next, Field().AsInteger", dataPlainPass},
        {"TData FetchAll, Value(row, col)", dataFetchAllPlainPass},
    };
    // Plain and text passes are timed as separate sets, each in its own rounds.
    timePasses(db, plain, repeats);
    std::vector<Timed> text = textPasses();
    timePasses(db, text, repeats);

    // Without TZ, glibc looks at /etc/localtime again (a stat call) on every local
    // time conversion, and each timestamp read as a local QDateTime makes one. With
    // TZ set it keeps the zone it loaded; the second text set shows what that saves.
    const bool zoneWasSet = !qEnvironmentVariableIsEmpty("TZ");
    std::vector<Timed> textZone;
    if (!zoneWasSet) {
        // The leading colon names a zone file, so the zone is loaded once; tzset applies the
        // change, and TZ is unset again afterwards so later conversions run as before.
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
        ::tzset();
        std::printf("\nThe text passes again with TZ=:/etc/localtime\n");
        textZone = textPasses();
        timePasses(db, textZone, repeats);
        qunsetenv("TZ");
        ::tzset();
    }

    const bool plainAgree = printTable("Plain fetch, one integer column read per row", plain);
    bool textAgree = printTable(zoneWasSet ? "Every column of every row converted to QString"
                                           : "Every column of every row converted to QString "
                                             "(TZ not set, as the application runs now)",
                                text);
    if (!zoneWasSet)
        textAgree = printTable("Every column of every row converted to QString, "
                               "with TZ=:/etc/localtime",
                               textZone) &&
                    textAgree;

    const Memory end = memory();
    std::printf("\nPeak RSS over the whole run (includes TData holding every fetched row): %s\n",
                qPrintable(megabytes(end.peakKb)));
    // Takes a pointer to either the wall or the CPU field of Timed, so one lambda checks both; it
    // compares only TSimpleData Next and TData Next against the bare plain pass.
    auto verdict = [&plain](double Timed::*measure) {
        const double bare = plain[0].*measure;
        return plain[1].*measure / bare <= 1.2 && plain[2].*measure / bare <= 1.2 ? "met"
                                                                                  : "NOT met";
    };
    std::printf("Target: TSimpleData and TData within 1.20x of bare for the plain fetch: "
                "%s by wall time, %s by CPU time\n",
                verdict(&Timed::best), verdict(&Timed::bestCpu));

    // The database is closed before the verdict, which depends only on the timings already taken.
    db.disconnect();
    // Every data-set path over the bare client, plain and as text.
    bench::Verdict worst(kTarget);
    // Each data-layer path in the plain and text sets is divided by that set's bare path, by wall
    // time; the TZ set is left out, and the verdict keeps the largest ratio against kTarget.
    for (const std::vector<Timed> *set : {&plain, &text})
        for (size_t i = 1; i < set->size(); ++i)
            worst.add((*set)[i].best / (*set)[0].best);
    worst.print();
    return textsAgree && plainAgree && textAgree ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = true;
    // "bench_fetch 50000" gives 50,000 lines and the default 3 repeats; a ROWS or REPEATS that is
    // not a whole number leaves ok or repeatsOk false.
    const qint64 rows = args.size() > 1 ? args[1].toLongLong(&ok) : 1000000;
    bool repeatsOk = true;
    const int repeats = args.size() > 2 ? args[2].toInt(&repeatsOk) : 3;
    if (!ok || !repeatsOk || rows < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: bench_fetch [ROWS [REPEATS]]\n");
        // Bad arguments end the run with exit code 2 and no verdict line, while failures during
        // the run end with 1 and a verdict of nothing measured.
        return 2;
    }
    // Failure and Firebird exceptions thrown anywhere in run are printed as "bench_fetch:
    // message", followed by the verdict line.
    return bench::runReportingFailures("bench_fetch", kTarget, [&] { return run(rows, repeats); });
}
