// Report printing costs at the scale the system must stay quick at (200,000 orders),
// measured against the bare Firebird client and a bare QPdfWriter in the same run.
//
//   bench_report [ORDERS [REPEATS]]      (defaults: 200,000 orders; best of 1)
//
// A fresh embedded database is made from the schema script and filled with 300
// vendors, 50 people who order, ORDERS orders (one a minute from 1 January 2025, the
// vendors taken in turn, none invoiced) and five lines on each of the first 1,000.
//
// 1. The first 1,000 orders printed to PDF files one by one as the purchase order
//    report prints them, against a hand-written program that fetches the same order,
//    lines and vendor with statements prepared once and paints the same texts at fixed
//    places with QPdfWriter.
// 2. The un-invoiced orders report over every order, against the same select statement
//    fetched with the bare client and painted with QPdfWriter: a vendor heading and the
//    column captions at each vendor, a row per order, a total per vendor, page header
//    and footer on every page.
// The target for both is a time of at most twice the bare program's; the last line
// is the verdict over both:  worst ratio R (target 2.00): met      (or NOT met)
// 3. The peak resident memory while the un-invoiced report prints about 100 pages and
//    about 1,000 pages: the report reads its rows as it goes and writes each page out,
//    so the peak must not grow with the pages.

#include "BenchTiming.h"
#include "base/Failure.h"
#include "base/FormatFloat.h"
#include "data/data.h"
#include "data/schema.h"
#include "fb/Attachment.h"
#include "fb/Blob.h"
#include "fb/Master.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "orders/SysReport.h"
#include "orders/fRepPO.h"
#include "orders/fRepUnInvoice.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <firebird/Interface.h>
#include <limits>
#include <malloc.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace bench;

const int kVendors = 300;
const int kPeople = 50;
const int kPrintedOrders = 1000;
const int kLinesPerOrder = 5;
// Both reports may take at most twice the bare program's time.
constexpr double kTarget = 2.0;

// Orders are started one a minute from here.
QDateTime firstOrder()
{
    // Order i is stamped i minutes after this moment, so order 1 falls at 00:01. The default
    // 200,000 orders run to 138 days and 21 hours later, which spans 139 calendar days.
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0));
}

// ---------------------------------------------------------------------------
// The database.

QString vendorName(int number)
{
    // The place comes from number % 8 and the trade from (number / 8) % 5, so only 40 stems exist.
    // The zero-padded number still keeps every name apart. For example, 9 gives place 1 and trade
    // 1: "Acme Catering Supplies 009". The first arg call fills %1 and %2, and the second fills
    // the remaining %3.
    static const char *const kPlace[] = {"Northern", "Acme",   "Riverside", "Central",
                                         "Premier",  "Allied", "Summit",    "Harbour"};
    static const char *const kTrade[] = {"Office", "Catering", "Cleaning", "Building", "Print"};
    return QStringLiteral("%1 %2 Supplies %3")
        .arg(QLatin1String(kPlace[number % 8]), QLatin1String(kTrade[(number / 8) % 5]))
        .arg(number, 3, 10, QLatin1Char('0'));
}

// It is called with 0 to 49. The first name cycles every ten and the last name changes every ten,
// so all 50 pairs differ. For example, 23 gives index 3 and index 2: "David Brown".
QString personName(int number)
{
    static const char *const kFirst[] = {"Alice", "Bob",   "Carol", "David", "Emma",
                                         "Frank", "Grace", "Harry", "Isla",  "Jack"};
    static const char *const kLast[] = {"Smith", "Jones", "Brown", "Taylor", "Wilson"};
    return QStringLiteral("%1 %2").arg(QLatin1String(kFirst[number % 10]),
                                       QLatin1String(kLast[(number / 10) % 5]));
}

// Prices of the printed orders' lines: a few pounds to a few hundred, in pence.
double unitPrice(int order, int line)
{
    return double((order * 37 + line * 1013) % 40000 + 125) / 100.0;
}

double quantity(int order, int line)
{
    return double((order + line) % 12 + 1);
}

// Every insert and the settings go through one transaction that is committed once at the end. The
// returned span therefore covers the prepares, all executions and the commit.
Span fillDatabase(fb::Attachment &db, int orders, qint64 userId)
{
    const Stopwatch start;
    fb::TransactionScope scope(db);
    fb::Transaction &tr = scope.transaction();
    // One fixed creation date is used for every vendor, person and line row.
    const QDateTime when(QDate(2024, 12, 1), QTime(9, 0));

    fb::Statement vendor(db, QStringLiteral("insert into vendors (v_id, v_name, v_address, "
                                            "v_date, v_user_id) values (:1, :2, :3, :4, :5)"));
    // Vendor ids are set explicitly as 1 to kVendors. This is the range that i % kVendors + 1
    // below picks from.
    for (int i = 1; i <= kVendors; ++i) {
        vendor.setInt(0, i);
        vendor.setString(1, vendorName(i));
        // The address has three lines joined by CR LF. Sheet::lines splits on LF and drops the
        // trailing CR, so it prints this as three lines.
        vendor.setString(2, QStringLiteral("%1 Market Street\r\nUnit %2\r\nLeeds LS%3 1AB")
                                .arg(i % 90 + 1)
                                .arg(i % 40 + 1)
                                .arg(i % 28 + 1));
        vendor.setDateTime(3, when);
        vendor.setInt(4, userId);
        vendor.execute(tr);
    }

    fb::Statement person(db, QStringLiteral("insert into order_people (op_id, op_name, op_date, "
                                            "op_user_id) values (:1, :2, :3, :4)"));
    for (int i = 1; i <= kPeople; ++i) {
        person.setInt(0, i);
        person.setString(1, personName(i - 1));
        person.setDateTime(2, when);
        person.setInt(3, userId);
        person.execute(tr);
    }

    fb::Statement order(
        db, QStringLiteral("insert into orders (o_id, o_vendor_id, o_date, o_number, "
                           "o_order_number, o_vendor_ref, o_total_amt, o_order_date, "
                           "o_ordered_by, o_requisition_number, o_invoiced, o_partial, "
                           "o_printed, o_authorised, o_user_id) values (:1, :2, :3, :4, :5, "
                           ":6, :7, :8, :9, :10, 'F', 'F', :11, 'T', :12)"));
    // Every order is inserted with o_invoiced 'F', so all of them fall in the un-invoiced report.
    // The row count is checked against ORDERS later.
    for (int i = 1; i <= orders; ++i) {
        // Orders without lines get a made-up total from 10.00 to 2509.99. For example, order 1001
        // gives 7926919 % 250000 = 176919, plus 1000, over 100 = 1779.19.
        double total = double((i * 7919) % 250000 + 1000) / 100.0;
        // For the printed orders, the stored total is the sum of the same five line prices
        // inserted below. This makes the stored total equal the total the purchase order prints.
        if (i <= kPrintedOrders) {
            total = 0;
            for (int k = 0; k < kLinesPerOrder; ++k)
                total += unitPrice(i, k) * quantity(i, k);
        }
        const QDateTime date = firstOrder().addSecs(qint64(i) * 60);
        order.setInt(0, i);
        // Vendors are taken in turn, starting from 2. Order 1 goes to vendor 2, order 299 to
        // vendor 300, and order 300 back to vendor 1.
        order.setInt(1, i % kVendors + 1);
        order.setDateTime(2, date);
        order.setInt(3, 10000 + i);
        order.setString(4, QStringLiteral("PO%1").arg(10000 + i));
        order.setString(5, QStringLiteral("REF-%1").arg(i % 9000 + 100));
        order.setDouble(6, total);
        order.setDateTime(7, date);
        order.setInt(8, i % kPeople + 1);
        // The requisition number is zero-padded to seven digits. For example, order 42 gives
        // R0000042.
        order.setString(9, QStringLiteral("R%1").arg(i, 7, 10, QLatin1Char('0')));
        // This value binds :11, which is o_printed. It is 'T' unless i is a multiple of 3.
        order.setString(10, i % 3 ? QStringLiteral("T") : QStringLiteral("F"));
        order.setInt(11, userId);
        order.execute(tr);
    }

    fb::Statement line(db, QStringLiteral("insert into order_lines (ol_id, ol_order_id, "
                                          "ol_item_desc, ol_item_code, ol_unit_price, "
                                          "ol_quantity, ol_price, ol_line_order, ol_date, "
                                          "ol_user_id) values (:1, :2, :3, :4, :5, :6, :7, "
                                          ":8, :9, :10)"));
    static const char *const kItems[] = {"Copier paper A4, box of five reams",
                                         "Toner cartridge, black", "Desk lamp with LED bulb",
                                         "Cleaning materials for March", "Delivery charge"};
    int lineId = 0;
    // Lines exist only for the first min(orders, 1000) orders. Their ids run consecutively from 1,
    // five to an order.
    for (int i = 1; i <= std::min(orders, kPrintedOrders); ++i)
        for (int k = 0; k < kLinesPerOrder; ++k) {
            line.setInt(0, ++lineId);
            line.setInt(1, i);
            line.setString(2, QLatin1String(kItems[k]));
            line.setString(3, QStringLiteral("IC-%1-%2").arg(i % 700 + 100).arg(k + 1));
            line.setDouble(4, unitPrice(i, k));
            line.setDouble(5, quantity(i, k));
            // The line price is unit price times quantity, the same product that made the order's
            // total above.
            line.setDouble(6, unitPrice(i, k) * quantity(i, k));
            line.setInt(7, k + 1);
            line.setDateTime(8, when);
            line.setInt(9, userId);
            line.execute(tr);
        }

    // Matching on s_name replaces a setting the schema script may already hold instead of adding a
    // second row.
    fb::Statement setting(db, QStringLiteral("update or insert into setup (s_name, s_param) "
                                             "values (:1, :2) matching (s_name)"));
    const std::pair<const char *, QString> settings[] = {
        {"OrderAddress", QStringLiteral("Head Office\r\nMain Road\r\nCapital City CC1 1AA")},
        {"ContactName", QStringLiteral("Harry Head")},
        {"ContactPhone", QStringLiteral("0999 123456")}};
    for (const auto &[key, text] : settings) {
        setting.setString(0, QLatin1String(key));
        setting.setString(1, text);
        setting.execute(tr);
    }
    scope.commit();
    return since(start);
}

// ---------------------------------------------------------------------------
// A page as a hand-written program paints it: fonts made once per file, each text
// drawn at its baseline, positions in millimetres from the top left of the body.

class Sheet {
public:
    // Font, metrics and the two cached measures for one face. The metrics are built against the
    // PDF writer, so ascent and line spacing are in the writer's dots, not in millimetres.
    struct Face {
        QFont font;
        double ascent = 0;
        double lineSpacing = 0;
        std::unique_ptr<QFontMetricsF> metrics;
    };

    // Same resolution as the report engine writes PDF files with.
    static constexpr int kResolution = 1200;

    // The writer is set up before painting starts, because the page size, margins and resolution
    // fix the paint rectangle read just below. FScale turns millimetres into dots: 1200 / 25.4 ≈
    // 47.24.
    Sheet(const QString &file, QPageSize::PageSizeId size, const QMarginsF &margins,
          const QString &title)
        : FWriter(file)
    {
        FWriter.setResolution(kResolution);
        FWriter.setPageSize(QPageSize(size));
        FWriter.setPageMargins(margins, QPageLayout::Millimeter);
        FWriter.setTitle(title);
        FWriter.setCreator(QStringLiteral("Tavermoss"));
        FScale = kResolution / 25.4;
        // The body is the page less its margins, in millimetres. Every position passed to text,
        // lines and rule is measured from its top left.
        const QRectF body = FWriter.pageLayout().paintRect(QPageLayout::Millimeter);
        FWidth = body.width();
        FHeight = body.height();
        // This fails when the writer cannot start its output, for example when the file cannot be
        // created. The Sheet is then never built.
        if (!FPainter.begin(&FWriter))
            throw Failure(QStringLiteral("Cannot write %1").arg(file));
        // The pen for rules is 0.3 mm wide, given in dots.
        FPainter.setPen(QPen(Qt::black, 0.3 * FScale));
    }

    // Returns the face's index in FFaces, which later calls pass to text and lines. Faces belong
    // to one Sheet and so to one file.
    int face(double pointSize, bool bold, bool underline = false)
    {
        Face f;
        f.font.setPointSizeF(pointSize);
        f.font.setBold(bold);
        f.font.setUnderline(underline);
        // As the report engine sets its fonts (no kerning, no ligatures), so that both
        // programs write the same glyphs.
        f.font.setKerning(false);
        // The metrics are made after the font settings. The cached ascent and spacing therefore
        // match what drawText will use.
        f.font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
        f.metrics = std::make_unique<QFontMetricsF>(f.font, &FWriter);
        f.ascent = f.metrics->ascent();
        f.lineSpacing = f.metrics->lineSpacing();
        FFaces.push_back(std::move(f));
        return int(FFaces.size() - 1);
    }

    double width() const { return FWidth; }
    double height() const { return FHeight; }
    // Converts the cached dot spacing back to millimetres for callers that step down the page.
    double lineSpacingMm(int face) const { return FFaces[size_t(face)].lineSpacing / FScale; }

    // One line of text in the box (x, top, w, h): left, right or centred; at the top of
    // the box, or centred in it with Qt::AlignVCenter.
    void text(int face, double x, double top, double w, double h, Qt::Alignment align,
              const QString &s)
    {
        // The painter's font is changed only when the face differs from the one last drawn, so a
        // run of texts in one face sets it once.
        const Face &f = FFaces[size_t(face)];
        if (FCurrent != face) {
            FPainter.setFont(f.font);
            FCurrent = face;
        }
        double left = x * FScale;
        // The text's advance is taken from the box width. For a 24 mm box (1133.9 dots) and a
        // 500-dot text, right alignment adds 633.9 dots and centring adds 316.9. A text wider than
        // the box gets a negative room and starts left of x.
        if (align & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double room = w * FScale - f.metrics->horizontalAdvance(s);
            left += align & Qt::AlignRight ? room : room / 2;
        }
        double y = top * FScale;
        // Vertical centring moves the line down by half the box height left over after one line
        // spacing. Otherwise the line sits at the box's top.
        if (align & Qt::AlignVCenter)
            y += (h * FScale - f.lineSpacing) / 2;
        // drawText takes a baseline, so the ascent is added to put the top of the line at y.
        FPainter.drawText(QPointF(left, y + f.ascent), s);
    }

    void text(int face, double x, double top, const QString &s)
    {
        // Zero width and height are enough here, because left alignment at the top never uses the
        // box size.
        text(face, x, top, 0, 0, Qt::AlignLeft, s);
    }

    // Text of several lines (separated by CR LF or LF), one under the other.
    void lines(int face, double x, double top, const QString &s)
    {
        double y = top;
        // Splitting on LF and chopping a trailing CR handles both CR LF and LF text. Each line is
        // drawn one line spacing of its face below the previous one.
        for (QStringView line : QStringView(s).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            text(face, x, y, line.toString());
            y += lineSpacingMm(face);
        }
    }

    void rule(double x, double y, double w)
    {
        // A horizontal line from x to x + w at height y, all in millimetres.
        FPainter.drawLine(QPointF(x * FScale, y * FScale), QPointF((x + w) * FScale, y * FScale));
    }

    void newPage() { FWriter.newPage(); }
    void finish() { FPainter.end(); }

private:
    // The writer is declared before the painter. Members are destroyed in reverse order, so the
    // painter goes before the device it paints on.
    QPdfWriter FWriter;
    QPainter FPainter;
    double FScale = 1;
    double FWidth = 0;
    double FHeight = 0;
    std::vector<Face> FFaces;
    // -1 matches no face index, so the first text always sets its font.
    int FCurrent = -1;
};

int column(fb::Statement &s, const char *name)
{
    // Columns are looked up by name in the statement's output layout. A missing name throws with
    // the SQL text, so a renamed column fails at once instead of printing the wrong field.
    const int index = s.outputLayout().indexOf(QLatin1String(name));
    if (index < 0)
        throw Failure(QStringLiteral("No column %1 in: %2").arg(QLatin1String(name), s.sql()));
    return index;
}

QString text(fb::Statement &s, int index)
{
    return s.column(index).toText();
}

QString textBlob(fb::Statement &s, int index, fb::Transaction &tr)
{
    const fb::RawValue raw = s.column(index);
    // A null blob gives an empty string. Otherwise the blob id is read through the same database
    // and transaction, and the bytes are decoded as UTF-8.
    if (raw.null)
        return QString();
    return QString::fromUtf8(fb::readBlob(s.database(), tr, raw.toVariant().value<fb::BlobId>()));
}

// ---------------------------------------------------------------------------
// Purchase orders.

// The purchase order printed by hand: the statements prepared once, our address and
// the money format read once, each order to its own file.
class BarePurchaseOrders {
public:
    // The transaction is held by reference, so it must outlive this object. All three statements
    // are prepared once in the constructor, and each print only rebinds their parameter and
    // reopens their cursors.
    BarePurchaseOrders(fb::Attachment &db, fb::Transaction &tr)
        : FTr(tr), FOrder(db, QStringLiteral("select o_vendor_id, o_order_number, o_vendor_ref, "
                                             "o_order_date from orders where o_id = :1")),
          FLines(db, QStringLiteral("select ol_item_desc, ol_item_code, ol_unit_price, "
                                    "ol_quantity, ol_price from order_lines where "
                                    "ol_order_id = :1")),
          FVendor(db, QStringLiteral("select v_name, v_address from vendors where v_id = :1"))
    {
        fb::Statement settings(db, QStringLiteral("select s_name, s_param from setup where "
                                                  "s_name in ('OrderAddress', 'ContactName', "
                                                  "'ContactPhone')"));
        settings.openCursor(tr);
        // The query selects only three names, so any row that is neither of the first two is
        // ContactPhone. A setting that is absent leaves its text empty.
        while (settings.fetchNext()) {
            const QString name = settings.column(0).toText();
            const QString value = settings.column(1).toText();
            if (name == QLatin1String("OrderAddress"))
                FOurAddress = value;
            else if (name == QLatin1String("ContactName"))
                FContact = QStringLiteral("Contact: ") + value;
            else
                FPhone = QStringLiteral("Phone: ") + value;
        }
        // The money format uses the locale's currency symbol and two decimals. It is computed once
        // and reused for every order.
        FMoney = amountFormat(FLocale.currencySymbol, 2);
        FOrder.prepare(tr);
        FLines.prepare(tr);
        FVendor.prepare(tr);
    }

    void print(qint64 orderId, const QString &file)
    {
        FOrder.setInt(0, orderId);
        FOrder.openCursor(FTr);
        // An id with no order throws and stops the whole run. This differs from a missing vendor,
        // which prints a blank name and address.
        if (!FOrder.fetchNext())
            throw Failure(QStringLiteral("No order %1").arg(orderId));
        const qint64 vendorId = FOrder.column(0).toInt64();
        const QString number = text(FOrder, 1);
        const QString reference = text(FOrder, 2);
        const QString date =
            FOrder.column(3).toVariant().toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
        // Each cursor is closed before the same statement is reopened for the next order.
        FOrder.closeCursor();

        FVendor.setInt(0, vendorId);
        FVendor.openCursor(FTr);
        QString vendorName, vendorAddress;
        if (FVendor.fetchNext()) {
            vendorName = text(FVendor, 0);
            vendorAddress = textBlob(FVendor, 1, FTr);
        }
        FVendor.closeCursor();

        // A new Sheet, and so a new file and new fonts, is made for every order. This matches one
        // file per order in the report being compared.
        Sheet sheet(file, QPageSize::Letter, QMarginsF(6.35, 6.35, 6.35, 6.35),
                    PurchaseOrderReportName);
        const int title = sheet.face(20, true), name = sheet.face(11, true),
                  body = sheet.face(10, false), caption = sheet.face(10, false, true),
                  strong = sheet.face(10, true);
        const double width = sheet.width();
        const Qt::Alignment right = Qt::AlignRight;

        sheet.text(title, 0, 0, QStringLiteral("Purchase Order"));
        double y = 14;
        sheet.text(name, 0, y, vendorName);
        sheet.lines(body, 0, y + 6, vendorAddress);
        // Our own address, contact and phone form a block starting 80 mm in from the body's right
        // edge.
        sheet.lines(body, width - 80, y, FOurAddress);
        sheet.text(body, width - 80, y + 25, FContact);
        sheet.text(body, width - 80, y + 30, FPhone);
        sheet.text(caption, 0, y + 40, QStringLiteral("Order Number:"));
        sheet.text(caption, 0, y + 46, QStringLiteral("Your Order Ref:"));
        sheet.text(caption, 0, y + 52, QStringLiteral("Order Date:"));
        sheet.text(strong, 42, y + 40, number);
        sheet.text(strong, 42, y + 46, reference);
        sheet.text(strong, 42, y + 52, date);

        // The cost column fills what is left of the body from 178 mm. On Letter with 6.35 mm
        // margins the body is 203.2 mm wide, so costWidth is 25.2 mm.
        y += 62;
        const double costWidth = width - 178;
        sheet.text(strong, 0, y, QStringLiteral("Item Description"));
        sheet.text(strong, 94, y, QStringLiteral("Item Code"));
        sheet.text(strong, 134, y, 24, 5, right, QStringLiteral("Unit Price"));
        sheet.text(strong, 160, y, 16, 5, right, QStringLiteral("Quantity"));
        sheet.text(strong, 178, y, costWidth, 5, right, QStringLiteral("Cost"));
        sheet.rule(0, y + 6.5, width);
        y += 8;

        double total = 0;
        FLines.setInt(0, orderId);
        FLines.openCursor(FTr);
        // Each line adds its price to the running total, so the printed total is summed from the
        // drawn lines, not read from o_total_amt. Rows are 6 mm apart and never break to a new
        // page.
        while (FLines.fetchNext()) {
            const double price = FLines.column(4).toDouble();
            total += price;
            sheet.text(body, 0, y, textBlob(FLines, 0, FTr));
            sheet.text(body, 94, y, text(FLines, 1));
            sheet.text(body, 134, y, 24, 5, right,
                       formatFloat(FMoney, FLines.column(2).toDouble(), FLocale));
            sheet.text(body, 160, y, 16, 5, right,
                       formatFloat(QString(), FLines.column(3).toDouble(), FLocale));
            sheet.text(body, 178, y, costWidth, 5, right, formatFloat(FMoney, price, FLocale));
            y += 6;
        }

        // The rule and the totals follow directly below the last line, wherever the lines ended.
        sheet.rule(0, y + 0.5, width);
        sheet.text(strong, 134, y + 2, 34, 5, right, QStringLiteral("Order Total: "));
        sheet.text(strong, 168, y + 2, costWidth + 10, 5, right,
                   formatFloat(FMoney, total, FLocale));
        sheet.text(strong, 168, y + 8, costWidth + 10, 5, right, QStringLiteral("Plus VAT"));

        // The footer band is the last 8 mm of the body. The page text is fixed, because this
        // program always writes exactly one page per order.
        const double footer = sheet.height() - 8;
        sheet.text(body, 0, footer + 2,
                   QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
        sheet.text(body, width - 60, footer + 2, 60, 5, right, QStringLiteral("Page 1 of 1"));
        sheet.finish();
    }

private:
    fb::Transaction &FTr;
    fb::Statement FOrder, FLines, FVendor;
    // Read once per object, so every order is formatted with the same locale settings.
    const FormatLocale FLocale = FormatLocale::system();
    QString FOurAddress, FContact, FPhone, FMoney;
};

struct PoRun {
    Span time;
    int pages = 0;
    // Counted from the page count PrintToPdf returns for each file.
    int onePage = 0; // files of exactly one page
};

QString poFile(const QString &folder, const char *kind, int id)
{
    // For example, folder "/tmp/x", kind "po" and id 17 give "/tmp/x/po_17.pdf". Repeats overwrite
    // the same files.
    return QStringLiteral("%1/%2_%3.pdf").arg(folder, QLatin1String(kind)).arg(id);
}

PoRun printOurOrders(const QString &folder, int count)
{
    PoRun run;
    // One transaction serves all the orders. The stopwatch starts after it exists, so starting it
    // is not timed.
    fb::TransactionScope scope(DM->DB);
    const Stopwatch start;
    for (int id = 1; id <= count; ++id) {
        // A fresh report object is made for every order, and its creation is inside the timing.
        TFmRepPO report;
        report.Prepare(id, scope.transaction());
        const int pages = report.PrintToPdf(poFile(folder, "po", id));
        run.pages += pages;
        run.onePage += pages == 1 ? 1 : 0;
    }
    run.time = since(start);
    return run;
}

PoRun printBareOrders(const QString &folder, int count)
{
    PoRun run;
    fb::TransactionScope scope(DM->DB);
    const Stopwatch start;
    // Building this object reads the settings and prepares the statements, so that one-time cost
    // is inside the timing.
    BarePurchaseOrders orders(DM->DB, scope.transaction());
    for (int id = 1; id <= count; ++id)
        orders.print(id, poFile(folder, "bare", id));
    run.time = since(start);
    // The bare program's pages are not counted from its output. Each file is taken as one page, as
    // print always writes one.
    run.pages = run.onePage = count;
    return run;
}

// ---------------------------------------------------------------------------
// The un-invoiced orders report.

struct ReportRun {
    Span time;
    int pages = 0;
    qint64 rows = 0;
};

ReportRun printOurUnInvoiced(const QDate &from, const QDate &to, const QString &file)
{
    ReportRun run;
    const Stopwatch start;
    // Building the report object is inside the timing, as is its print.
    TFmRepUnInvoice report(from, to);
    run.pages = report.PrintToPdf(file);
    run.time = since(start);
    return run;
}

// The same pages by hand: A4 with 10 mm margins, the title and the date range at the
// top of each page, the print date and page number at its foot.
ReportRun printBareUnInvoiced(const QDate &from, const QDate &to, const QString &file)
{
    ReportRun run;
    // The report's own statement, word for word.
    const QString sql = TFmRepUnInvoice(from, to).SQL();
    const Stopwatch start;
    // A read-only transaction of its own, started and later committed inside the timing.
    fb::Transaction tr(DM->DB, fb::Transaction::Access::ReadOnly);
    tr.start();
    fb::Statement query(DM->DB, sql);
    // Each named parameter is bound at its first position, with the same range bounds the report
    // computes from the two dates.
    query.setDateTime(query.positionsOf(QStringLiteral("fromdate")).front(),
                      TSysReport::RangeStart(from));
    query.setDateTime(query.positionsOf(QStringLiteral("todate")).front(),
                      TSysReport::RangeEnd(to));
    query.openCursor(tr);
    // The column indexes are looked up once after the cursor opens, then used for every row.
    const int cNumber = column(query, "o_order_number"), cDate = column(query, "o_date"),
              cRequisition = column(query, "o_requisition_number"),
              cTotal = column(query, "o_total_amt"), cPerson = column(query, "op_name"),
              cVendor = column(query, "v_name");

    const QLocale locale;
    const FormatLocale money = FormatLocale::system();
    const QString moneyFormat = TSysReport::MoneyFormat();
    const QString title = QStringLiteral("Un-Invoiced Purchase Orders");
    const QString subtitle = QStringLiteral("From ") + TSysReport::DateText(from) +
                             QStringLiteral(" To ") + TSysReport::DateText(to);
    const QString printed = locale.toString(QDate::currentDate(), QLocale::ShortFormat);

    Sheet sheet(file, QPageSize::A4, QMarginsF(10, 10, 10, 10), title);
    const int big = sheet.face(14, true), heading = sheet.face(11, true),
              vendorFace = sheet.face(10, true), body = sheet.face(9, false),
              bold = sheet.face(9, true);
    const double width = sheet.width();
    // Rows may not pass this line. On A4 with 10 mm margins the body is 277 mm high, so limit is
    // 269 mm.
    const double limit = sheet.height() - 8; // the page footer's top
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;

    int page = 0;
    double y = 0;
    // The footer reads page when it runs, so it shows the number of the page being closed.
    auto footer = [&] {
        sheet.rule(0, limit + 1, width);
        sheet.text(body, 0, limit + 2, 25, 5, left, QStringLiteral("Date Printed"));
        sheet.text(body, 25, limit + 2, 30, 5, left, printed);
        sheet.text(body, width - 25, limit + 2, 12, 5, left, QStringLiteral("Page"));
        sheet.text(body, width - 13, limit + 2, 13, 5, right, QString::number(page));
    };
    // The first call only numbers and heads the page that the writer already has open. Later calls
    // close the current page with its footer before starting a new one. The heading takes 0 to 16
    // mm, so rows begin at 18 mm.
    auto newPage = [&] {
        if (page > 0) {
            footer();
            sheet.newPage();
        }
        ++page;
        sheet.text(big, 0, 0, width, 8, centre, title);
        sheet.text(heading, 0, 9, width, 6, centre, subtitle);
        sheet.rule(0, 16, width);
        y = 18;
    };
    QString vendor;
    // It draws the vendor name at +1 mm and the captions at +7 mm, then moves 13 mm down to the
    // first row. It uses whatever vendor holds at the time.
    auto vendorHeading = [&] {
        sheet.text(vendorFace, 0, y + 1, width, 5, left, vendor);
        sheet.text(bold, 0, y + 7, 34, 5, left, QStringLiteral("Order Number"));
        sheet.text(bold, 36, y + 7, 24, 5, left, QStringLiteral("Order Date"));
        sheet.text(bold, 62, y + 7, 40, 5, left, QStringLiteral("DRUV Order Number"));
        sheet.text(bold, 104, y + 7, 32, 5, right, QStringLiteral("Order Net Amt"));
        sheet.text(bold, 140, y + 7, width - 140, 5, left, QStringLiteral("Ordered By"));
        y += 13;
    };
    double vendorTotal = 0, grandTotal = 0;
    auto vendorFooter = [&] {
        // If the 8 mm total would cross the footer, a new page repeats the vendor heading first,
        // so the total is never printed without its vendor.
        if (y + 8 > limit) {
            newPage();
            vendorHeading();
        }
        sheet.rule(104, y + 0.5, 32);
        sheet.text(bold, 62, y + 1, 40, 5, left, QStringLiteral("Total Net"));
        sheet.text(bold, 104, y + 1, 32, 5, right, formatFloat(moneyFormat, vendorTotal, money));
        y += 8;
    };

    newPage();
    bool first = true;
    while (query.fetchNext()) {
        ++run.rows;
        const QString rowVendor = text(query, cVendor);
        // A heading and total are written whenever v_name differs from the previous row. Groups
        // therefore follow the order in which the statement returns rows.
        if (first || rowVendor != vendor) {
            if (!first)
                vendorFooter();
            first = false;
            vendor = rowVendor;
            vendorTotal = 0;
            // The new heading needs 13 mm plus one 5 mm row, so it is never left alone at a page's
            // foot. For example, at y = 255 the sum is 273, which is over 269, so a page break
            // comes first.
            if (y + 13 + 5 > limit)
                newPage();
            vendorHeading();
        } else if (y + 5 > limit) {
            newPage();
            vendorHeading();
        }
        const double amount = query.column(cTotal).toDouble();
        vendorTotal += amount;
        grandTotal += amount;
        sheet.text(body, 0, y, 34, 5, left, text(query, cNumber));
        sheet.text(body, 36, y, 24, 5, left,
                   locale.toString(query.column(cDate).toVariant().toDateTime().date(),
                                   QLocale::ShortFormat));
        sheet.text(body, 62, y, 40, 5, left, text(query, cRequisition));
        sheet.text(body, 104, y, 32, 5, right, formatFloat(moneyFormat, amount, money));
        sheet.text(body, 140, y, width - 140, 5, left, text(query, cPerson));
        y += 5;
    }
    // With no rows, no vendor footer is drawn, but the grand total of 0 and the footer still are.
    if (!first)
        vendorFooter();
    // The grand total needs 9 mm. Its rule starts at 1 mm and its text takes 5 mm from 2 mm.
    if (y + 9 > limit)
        newPage();
    sheet.rule(62, y + 1, 74);
    sheet.text(bold, 62, y + 2, 40, 5, left, QStringLiteral("Grand Total"));
    sheet.text(bold, 104, y + 2, 32, 5, right, formatFloat(moneyFormat, grandTotal, money));
    // The last page gets its footer here. newPage only writes footers for pages it closes.
    footer();
    sheet.finish();
    tr.commit();
    // page counts every page started, including the first, so it equals the pages in the file.
    run.pages = page;
    run.time = since(start);
    return run;
}

// ---------------------------------------------------------------------------
// Memory.

// A "Vm...:" figure of /proc/self/status in kB; -1 when it cannot be read.
long statusKb(const char *key)
{
    // A line such as "VmHWM:    12345 kB" yields 12345. The key is matched with its colon, so
    // "VmRSS" cannot match a longer name.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
    return -1;
}

// Gives freed heap back and starts the peak afresh from the memory in use now.
bool resetPeak()
{
    // Returning freed heap first lowers the resident size that the reset takes as its new starting
    // point.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Success needs both the open and a write that reports exactly one byte. A system without this
    // file makes measure throw rather than report a stale peak.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct MemoryRun {
    ReportRun report;
    double startMb = 0; // resident when the peak was reset
    double peakMb = 0;
};

// The resident size is read right after the reset and the high-water mark right after printing,
// both converted from kB to MB by dividing by 1024.
template <typename Print> MemoryRun measure(Print print)
{
    MemoryRun run;
    if (!resetPeak())
        throw Failure(QStringLiteral("The peak memory cannot be reset (/proc/self/clear_refs)"));
    run.startMb = double(statusKb("VmRSS")) / 1024.0;
    run.report = print();
    run.peakMb = double(statusKb("VmHWM")) / 1024.0;
    return run;
}

// ---------------------------------------------------------------------------

void printSpan(const char *what, const Span &span, int pages, qint64 rows = 0)
{
    // Rates are guarded against a zero wall time and print 0 instead. The rows rate is printed
    // only when rows were counted.
    std::printf("  %-36s %8.3f s  (cpu %7.3f s) %7.1f pages/s", what, span.wall, span.cpu,
                span.wall > 0 ? pages / span.wall : 0.0);
    if (rows > 0)
        std::printf(" %9.0f rows/s", span.wall > 0 ? double(rows) / span.wall : 0.0);
    std::printf("\n");
}

void printRatio(const Span &ours, const Span &bare, Verdict &verdict)
{
    // Only the wall-time ratio goes into the verdict. The CPU ratio is printed beside it but
    // decides nothing.
    const double wall = ours.wall / bare.wall, cpu = ours.cpu / bare.cpu;
    verdict.add(wall);
    std::printf("  ratio ours/bare: wall %.2f, cpu %.2f; target <= 2: %s by wall time, %s by "
                "CPU time\n",
                wall, cpu, wall <= 2 ? "met" : "NOT met", cpu <= 2 ? "met" : "NOT met");
}

int run(int orders, int repeats)
{
    // The folder, the database and every PDF live under one temporary directory. QTemporaryDir
    // removes it when it goes out of scope.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavermoss-bench-XXXXXX"));
    if (!folder.isValid())
        throw Failure(QStringLiteral("No temporary folder for the benchmark database"));
    // The config directory variable is pointed inside the temporary folder before any connection
    // is made.
    qputenv("TAVERMOSS_CONFIG_DIR", folder.filePath(QStringLiteral("config")).toUtf8());
    const QString base = folder.filePath(QStringLiteral("base.fdb"));
    const QString pdfs = folder.filePath(QStringLiteral("pdf"));
    if (!QDir().mkpath(pdfs))
        throw Failure(QStringLiteral("Cannot make %1").arg(pdfs));

    std::printf("Tavermoss report benchmark\n");
    std::printf("  orders: %d, repeats: %d (best reported), Qt %s\n", orders, repeats, qVersion());

    qint64 userId = 0;
    {
        fb::Attachment db;
        Stopwatch start;
        Schema::createDatabase(db, base, QStringLiteral("SYSDBA"), QString(),
                               QStringLiteral("Bench-Initial-Pw7"));
        std::printf("  database created from the schema script in %.3f s\n", since(start).wall);
        // The filled rows are stamped with the id of the user named Super, whom the schema script
        // is expected to create.
        userId = singleInteger(db, QStringLiteral("select u_id from users where u_user_name = "
                                                  "'Super'"));
        const Span filled = fillDatabase(db, orders, userId);
        std::printf("  %d vendors, %d people, %d orders and %d lines inserted and committed in "
                    "%.3f s (cpu %.3f s)\n",
                    kVendors, kPeople, orders, std::min(orders, kPrintedOrders) * kLinesPerOrder,
                    filled.wall, filled.cpu);
        db.disconnect();
    }

    // The printing functions reach the database through DM. dm connects to the filled file and
    // carries the same user id.
    TDM dm;
    dm.DB.connect(base, QStringLiteral("SYSDBA"), QString());
    dm.UserId = userId;
    bool ok = true;
    Verdict verdict(kTarget);

    // 1. Purchase orders, one file each.
    const int printed = std::min(orders, kPrintedOrders);
    PoRun ours, bare;
    // Both start at kNone so that the first repeat's time is kept by best. Page counts come from
    // the last repeat.
    ours.time = bare.time = kNone;
    for (int r = 0; r < repeats; ++r) {
        const PoRun o = printOurOrders(pdfs, printed);
        const PoRun b = printBareOrders(pdfs, printed);
        ours.time = best(ours.time, o.time);
        bare.time = best(bare.time, b.time);
        ours.pages = o.pages;
        ours.onePage = o.onePage;
        bare.pages = b.pages;
    }
    std::printf("\nPurchase orders: %d orders of %d lines, one PDF file each (Letter)\n", printed,
                kLinesPerOrder);
    printSpan("TFmRepPO Prepare + PrintToPdf", ours.time, ours.pages);
    printSpan("bare fetch + QPdfWriter", bare.time, bare.pages);
    printRatio(ours.time, bare.time, verdict);
    // Each of the first orders has five lines and should fit one page. Any other count fails the
    // run.
    const bool onePageEach = ours.onePage == printed;
    std::printf("  our files of one page: %d of %d: %s\n", ours.onePage, printed,
                onePageEach ? "right" : "WRONG");
    ok = ok && onePageEach;

    // 2. The un-invoiced report over every order.
    const QDate from = firstOrder().date();
    // The range ends on the date of the last order. With 200,000 orders that is 138 days after the
    // first, 139 days in all.
    const QDate to = firstOrder().addSecs(qint64(orders) * 60).date();
    ReportRun ourReport, bareReport;
    ourReport.time = bareReport.time = kNone;
    for (int r = 0; r < repeats; ++r) {
        const ReportRun o =
            printOurUnInvoiced(from, to, folder.filePath(QStringLiteral("uninvoiced.pdf")));
        const ReportRun b =
            printBareUnInvoiced(from, to, folder.filePath(QStringLiteral("bare.pdf")));
        ourReport.time = best(ourReport.time, o.time);
        bareReport.time = best(bareReport.time, b.time);
        ourReport.pages = o.pages;
        bareReport.pages = b.pages;
        bareReport.rows = b.rows;
    }
    std::printf("\nUn-invoiced purchase orders over %lld orders, %s to %s (A4)\n",
                static_cast<long long>(bareReport.rows), qPrintable(TSysReport::DateText(from)),
                qPrintable(TSysReport::DateText(to)));
    printSpan("TFmRepUnInvoice PrintToPdf", ourReport.time, ourReport.pages, bareReport.rows);
    printSpan("bare fetch + QPdfWriter", bareReport.time, bareReport.pages, bareReport.rows);
    printRatio(ourReport.time, bareReport.time, verdict);
    std::printf("  pages: ours %d, bare %d\n", ourReport.pages, bareReport.pages);
    // Every order is un-invoiced and inside the range, so the bare path must read exactly ORDERS
    // rows. Our report must also have produced at least one page.
    const bool allRows = bareReport.rows == orders && ourReport.pages > 0;
    if (!allRows)
        std::printf("  rows read %lld of %d: WRONG\n", static_cast<long long>(bareReport.rows),
                    orders);
    ok = ok && allRows;

    // 3. Peak memory for about 100 and about 1,000 pages. Pages grow by whole days of
    // orders; a one-day run and the full run give the pages a day adds. The database
    // engine sorts the selected rows in memory (up to its sort cache) for both paths
    // alike, so the bare program's peak is shown beside ours. Flat: the larger run's
    // peak stays under twice the smaller's, for ten times the pages.
    std::printf("\nMemory: peak resident (VmHWM) while the un-invoiced report prints\n");
    std::printf("  peak of the run so far: %.1f MB (each measure below starts afresh)\n",
                double(statusKb("VmHWM")) / 1024.0);
    const QString memoryFile = folder.filePath(QStringLiteral("memory.pdf"));
    // This run's pages set the base for the estimate, and it runs our report once before the
    // measured runs.
    const ReportRun oneDay = printOurUnInvoiced(from, from, memoryFile); // also warms up
    const int days = int(from.daysTo(to)) + 1;
    // The estimate is the pages each extra day adds. For example, 4,000 pages over 139 days with
    // 30 on the first day gives 3970 / 138 ≈ 28.8. A single-day range falls back to 1.0.
    const double perDay =
        days > 1 ? double(ourReport.pages - oneDay.pages) / double(days - 1) : 1.0;
    auto daysFor = [&](int pages) {
        // With the figures above, 100 pages wants 1 + 70 / 28.8 ≈ 3.43, which rounds to 3 days.
        // The max guards against a zero rate, and the clamp keeps the days between 1 and the full
        // range.
        const double wanted = 1 + (pages - oneDay.pages) / std::max(perDay, 1e-9);
        return std::clamp(int(std::lround(wanted)), 1, days);
    };
    std::printf("  one day: %d pages; %.1f pages a day after that\n", oneDay.pages, perDay);
    struct Size {
        int target;
        int days;
        MemoryRun ours, bare;
    } sizes[] = {{100, daysFor(100), {}, {}}, {1000, daysFor(1000), {}, {}}};
    for (Size &s : sizes) {
        const QDate last = from.addDays(s.days - 1);
        // Ours and the bare program are each measured from a fresh peak reset, over the same range
        // and into the same file.
        s.ours = measure([&] { return printOurUnInvoiced(from, last, memoryFile); });
        s.bare = measure([&] { return printBareUnInvoiced(from, last, memoryFile); });
        std::printf("  about %4d pages (%3d days): ours %5d pages, peak %7.1f MB (%7.1f MB at "
                    "start, +%6.1f); bare %5d pages, peak %7.1f MB (+%6.1f)\n",
                    s.target, s.days, s.ours.report.pages, s.ours.peakMb, s.ours.startMb,
                    s.ours.peakMb - s.ours.startMb, s.bare.report.pages, s.bare.peakMb,
                    s.bare.peakMb - s.bare.startMb);
        // When the whole range is used and the target is still not reached, the note tells that
        // more orders are needed.
        if (s.days == days && s.ours.report.pages < s.target)
            std::printf("  (every order is in that range: run with more ORDERS for %d pages)\n",
                        s.target);
    }
    const MemoryRun &small = sizes[0].ours, &large = sizes[1].ours;
    // Flat means the larger run's peak stays under twice the smaller one's. Only our report's
    // peaks are judged, and the bare ones are printed for comparison.
    const bool flat = large.peakMb < 2 * small.peakMb;
    std::printf("  ours: peak difference %.1f MB, ratio %.2f for %.1fx the pages: %s\n",
                large.peakMb - small.peakMb, large.peakMb / small.peakMb,
                double(large.report.pages) / std::max(1, small.report.pages),
                flat ? "flat" : "NOT flat");
    std::printf("  bare: peak difference %.1f MB; ours above bare: %+.1f MB at %d pages, %+.1f "
                "MB at %d pages\n",
                sizes[1].bare.peakMb - sizes[0].bare.peakMb, small.peakMb - sizes[0].bare.peakMb,
                small.report.pages, large.peakMb - sizes[1].bare.peakMb, large.report.pages);

    // The verdict line is printed last, after the connection is closed. The exit code reflects
    // only the page and row checks; the time target goes to the verdict.
    dm.DB.disconnect();
    verdict.print();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // A benchmark opens no windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is made before any fonts, painters or PDF writers are used.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // More than two arguments after the program name is a usage error.
    bool ok = args.size() <= 3;
    auto number = [&args, &ok](int index, int fallback) {
        return positiveArgument(args, index, fallback, ok);
    };
    const int orders = number(1, 200000);
    const int repeats = number(2, 1);
    if (!ok) {
        std::fprintf(stderr, "usage: bench_report [ORDERS [REPEATS]]\n");
        // Bad arguments print the usage and return 2, before any database is made.
        return 2;
    }
    return runReportingFailures("bench_report", kTarget, [&] { return run(orders, repeats); });
}
