/*
 * Builds and prints the purchase order report: one order's row, its lines and its vendor, laid out
 * by the layout stored in the reports table or else by a layout built in code. Prepare must run
 * first; it picks the layout, opens the order's query data with its "lines" and "vendor" children,
 * and adds calculated columns for our address block, the tax wording and the copy stamp. Print,
 * SaveAsPdf and Design all work on that prepared state. The Copies recorder gets a print-history
 * record before each copy is made, which sets the "COPY n" text the stamp column returns, and
 * commits it once the copy is made.
 */
#include "fRepPO.h"

#include "base/Failure.h"
#include "data/cSetup.h"
#include "data/cUser.h"
#include "data/data.h"
#include "fb/Blob.h"
#include "fb/Statement.h"
#include "kit/DialogRunner.h"
#include "orders/PrintHistory.h"
#include "orders/cOrders.h"
#include "reference/cSites.h"
#include "report/ReportDesigner.h"
#include "report/ReportRenderer.h"

#include <QScopeGuard>
#include <algorithm>
#include <optional>

using namespace kit::report;

namespace {

// The columns our address block and the tax wording are printed from; the report adds
// them to the order's row.
const QString OurAddressColumn = QStringLiteral("OUR_ADDRESS");
const QString OurContactColumn = QStringLiteral("OUR_CONTACT");
const QString OurPhoneColumn = QStringLiteral("OUR_PHONE");
const QString TaxTextColumn = QStringLiteral("TAX_TEXT");
// "COPY n" on every copy after the original, empty on the original and on screen.
const QString CopyStampColumn = QStringLiteral("COPY_STAMP");
const QString CopyStampName = QStringLiteral("copyStamp");

// Stored texts separate their lines with CR LF.
QString lines(const QString &text)
{
    // Replaces each CR LF pair so the report sees plain newlines, e.g. "1 High St\r\nLeeds"
    // becomes "1 High St\nLeeds"; a lone CR or LF is left as it is.
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

// How an element of the built-in layout looks beyond its place.
enum Look : unsigned {
    // Bit flags, combined with |, e.g. Bold | Right | Sum for the order total; element() tests
    // each bit on its own.
    Plain = 0,
    Bold = 1u << 0,
    Underline = 1u << 1,
    Right = 1u << 2,   // right-aligned (else left)
    Wrap = 1u << 3,    // long text breaks into lines within the width
    Stretch = 1u << 4, // the element and its band grow to fit the text
    Sum = 1u << 5,     // the total of the field over the rows
};

// One element of the built-in layout, as the layout holds it: a label's text, a field's
// column (with an optional template around the value), a system value's template.
struct Part {
    ElementKind kind;
    QString name;
    QString text;
    QString field;
    QRectF rect;
    unsigned look = Plain;
    double pointSize = 10;
    QString format = {};
    SystemValue system = SystemValue::Date;
};

// Turns a compact Part into a full Element: each Look bit sets one font, alignment, wrap, stretch
// or aggregate setting, and every element is top-aligned.
Element element(const Part &part)
{
    Element e;
    e.kind = part.kind;
    e.name = part.name;
    e.text = part.text;
    e.field = part.field;
    e.rect = part.rect;
    e.format = part.format;
    e.system = part.system;
    e.aggregate = part.look & Sum ? Aggregate::Sum : Aggregate::None;
    e.font.pointSize = part.pointSize;
    e.font.bold = part.look & Bold;
    e.font.underline = part.look & Underline;
    e.alignment = (part.look & Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    e.wordWrap = part.look & Wrap;
    e.stretch = part.look & Stretch;
    return e;
}

// Makes a band of the given kind and height holding the parts in the order listed, which is the
// order they are pushed into the band.
Band band(BandKind kind, double height, std::initializer_list<Part> parts)
{
    Band b = makeBand(kind, height);
    for (const Part &part : parts)
        b.elements.push_back(element(part));
    return b;
}

// The money columns: the unit price, the line cost and the order total.
bool isMoneyColumn(const QString &fieldName)
{
    // Only the part after the last dot counts, so "lines.OL_PRICE" in the summary matches as
    // OL_PRICE and gets the money format too; the match ignores case.
    const QString column = fieldName.section(u'.', -1).toUpper();
    return column == QLatin1String("OL_UNIT_PRICE") || column == QLatin1String("OL_PRICE") ||
           column == QLatin1String("O_TOTAL_AMT");
}

// Walks bands and their nested sub-report bands, overwriting the format of every money field with
// the setup's unit price format, so a stored layout's own format on those fields is not what
// prints.
void applyMoneyFormat(std::vector<Band> &bands, const QString &format)
{
    for (Band &band : bands) {
        for (Element &e : band.elements)
            if (e.kind == ElementKind::Field && isMoneyColumn(e.field))
                e.format = format;
        applyMoneyFormat(band.bands, format);
    }
}

// The copy stamp as the built-in layout places it: in the page header, so that every
// page of a copy says so, at the right beside the order number.
Element copyStamp(double bodyWidth)
{
    Element e;
    e.kind = ElementKind::Field;
    e.name = CopyStampName;
    e.field = CopyStampColumn;
    // Right-aligned against the body width, 70 wide and 9 high, with its top at 42 so it sits
    // beside the order number row at 40.
    e.rect = QRectF(bodyWidth - 70, 42, 70, 9);
    e.font.pointSize = 18;
    e.font.bold = true;
    e.alignment = Qt::AlignRight | Qt::AlignTop;
    return e;
}

// True if any band at any depth prints the copy stamp column; the column name is compared without
// regard to case.
bool printsCopyStamp(const std::vector<Band> &bands)
{
    for (const Band &band : bands) {
        for (const Element &e : band.elements)
            if (e.kind == ElementKind::Field &&
                e.field.compare(CopyStampColumn, Qt::CaseInsensitive) == 0)
                return true;
        if (printsCopyStamp(band.bands))
            return true;
    }
    return false;
}

// Searches nested bands as well, so a new stamp name is unique across the whole layout.
bool hasElementNamed(const std::vector<Band> &bands, const QString &name)
{
    for (const Band &band : bands) {
        for (const Element &e : band.elements)
            if (e.name == name)
                return true;
        if (hasElementNamed(band.bands, name))
            return true;
    }
    return false;
}

// A layout stored before copies were stamped gets the stamp where the built-in layout
// has it: its page header (kept within the band when the band is shorter), else its
// title, else a page header of its own. The stored layout itself is left as it is until
// the designer saves it.
void addCopyStamp(ReportLayout &layout)
{
    // A layout that already prints the stamp column anywhere is left untouched, so the stamp is
    // never added twice.
    if (printsCopyStamp(layout.bands))
        return;
    Element stamp = copyStamp(layout.page.bodyWidth());
    // Picks the first free name: copyStamp, then copyStamp2, copyStamp3 and so on.
    for (int n = 2; hasElementNamed(layout.bands, stamp.name); ++n)
        stamp.name = CopyStampName + QString::number(n);
    const auto holder = [&](BandKind kind) {
        return std::find_if(layout.bands.begin(), layout.bands.end(),
                            [kind](const Band &b) { return b.kind == kind; });
    };
    auto band = holder(BandKind::PageHeader);
    if (band == layout.bands.end())
        band = holder(BandKind::Title);
    // With neither a page header nor a title, a page header just as high as the stamp is put first
    // in the layout.
    if (band == layout.bands.end()) {
        Band header = makeBand(BandKind::PageHeader, stamp.rect.height());
        band = layout.bands.insert(layout.bands.begin(), std::move(header));
    }
    // Pulls the stamp up to fit: its bottom is at 51, so in a 30-high band it moves to top 21, and
    // in the new 9-high header, or any band shorter than the stamp, it goes to top 0.
    if (stamp.rect.bottom() > band->height)
        stamp.rect.moveTop(std::max(0.0, band->height - stamp.rect.height()));
    band->elements.push_back(std::move(stamp));
}

} // namespace

struct TFmRepPO::Impl {
    std::unique_ptr<TSetup> setup;
    std::unique_ptr<TUser> user;
    std::unique_ptr<TSites> sites;
    QString moneyFormat;
    QString taxCaption = QStringLiteral("Plus VAT");

    ReportLayout layout;
    std::unique_ptr<QueryData> data;
    // The caller's transaction, set by Prepare; Print uses it to mark the order printed.
    fb::Transaction *tr = nullptr;
    // -1 until Prepare sets the order to be printed.
    qint64 orderId = -1;
    QString ourAddress, ourContact, ourPhone;

    std::optional<ReportLayout> storedLayout();
    void storeLayout(const ReportLayout &layout);
    void writeLayout(const ReportLayout &layout);
    void readOurAddress();

    // The copy being printed: drawn when the printer or file is chosen, recorded once
    // it is made.
    QString copyText;
    // Exists only between a Copies begin and end; end always resets it, so one record belongs to
    // one copy.
    std::unique_ptr<TPrintRecord> copy;
    struct Copies : OutputRecorder {
        explicit Copies(Impl &impl) : d(impl) {}
        void begin(ReportDevice device, const QString &where) override;
        void end(bool made) override;
        Impl &d;
    } copies{*this};
};

void TFmRepPO::Impl::Copies::begin(ReportDevice device, const QString &where)
{
    // A PDF file is recorded as a PDF copy; every other device, the preview's printer included, as
    // a printer copy.
    const PrintKind kind = device == ReportDevice::PdfFile ? PrintKind::Pdf : PrintKind::Printer;
    d.copy = std::make_unique<TPrintRecord>(DM->DB, d.orderId, DM->UserId, kind, where);
    // Set before the copy is rendered, so the COPY_STAMP column, read through the impl pointer at
    // render time, shows this copy's text.
    d.copyText = CopyStamp(d.copy->Copy());
}

void TFmRepPO::Impl::Copies::end(bool made)
{
    // The guard clears the record and the stamp text whether or not Commit throws, so a failed
    // copy leaves no stamp behind for the next one.
    const auto clear = qScopeGuard([this] {
        d.copy.reset();
        d.copyText.clear();
    });
    // A copy that was not made, such as a cancelled print dialog, is not committed to the print
    // history.
    if (made)
        d.copy->Commit();
}

std::optional<ReportLayout> TFmRepPO::Impl::storedLayout()
{
    fb::Statement query(DM->DB, QStringLiteral("select * from reports where report_name = :name"));
    // Read in the global transaction, not the order's, like the settings.
    query.setString(query.positionsOf(QStringLiteral("name")).front(), PurchaseOrderReportName);
    query.openCursor(DM->TGlobal);
    // No row under the report name means no stored layout, and the caller falls back to the
    // built-in one.
    if (!query.fetchNext())
        return std::nullopt;
    QByteArray json;
    const int column = query.outputLayout().indexOf(QStringLiteral("template"));
    // A missing template column gives an empty variant, so empty bytes reach fromJson.
    const QVariant v = column < 0 ? QVariant() : query.column(column).toVariant();
    // The template may come back as a blob id, which must be read separately, or directly as
    // bytes.
    if (v.typeId() == qMetaTypeId<fb::BlobId>())
        json = fb::readBlob(DM->DB, DM->TGlobal, v.value<fb::BlobId>());
    else
        json = v.toByteArray();
    query.closeCursor();
    return ReportLayout::fromJson(json);
}

void TFmRepPO::Impl::storeLayout(const ReportLayout &edited)
{
    try {
        // Any failure in writing or committing rolls the global transaction back and is rethrown
        // to the caller.
        writeLayout(edited);
        // Committed here, where a failure reaches the designer's Save and the user.
        DM->TGlobal.commitRetaining();
    } catch (...) {
        DM->RollbackWork(DM->TGlobal);
        throw;
    }
    // The in-memory layout changes only after the commit succeeded, so a failed save keeps
    // printing the previous layout.
    layout = edited;
}

void TFmRepPO::Impl::writeLayout(const ReportLayout &edited)
{
    const QByteArray json = edited.toJson();
    // Looks the row up first so the layout goes in with an update when it is already stored and
    // with an insert the first time.
    bool exists = false;
    {
        fb::Statement refresh(DM->DB, QStringLiteral("select * from Reports where report_name = "
                                                     "?report_name"));
        // Bound by position; this statement has a single parameter.
        refresh.setString(0, PurchaseOrderReportName);
        refresh.openCursor(DM->TGlobal);
        exists = refresh.fetchNext();
        refresh.closeCursor();
    }
    if (exists) {
        fb::Statement s(DM->DB, QStringLiteral("update reports set template = ?template \n"
                                               "where report_name = ?report_name"));
        s.setBytes(s.positionsOf(QStringLiteral("template")).front(), json);
        s.setString(s.positionsOf(QStringLiteral("report_name")).front(), PurchaseOrderReportName);
        s.execute(DM->TGlobal);
    } else {
        fb::Statement s(DM->DB, QStringLiteral("insert into Reports (report_name, template) values "
                                               "(?report_name, ?template)"));
        s.setString(s.positionsOf(QStringLiteral("report_name")).front(), PurchaseOrderReportName);
        s.setBytes(s.positionsOf(QStringLiteral("template")).front(), json);
        s.execute(DM->TGlobal);
    }
}

void TFmRepPO::Impl::readOurAddress()
{
    qint64 creator = 0;
    // The order's creator decides whose site address prints; with no order row the id stays 0 and
    // user 0 is loaded.
    if (data->first())
        creator = data->value(QStringLiteral("O_USER_ID")).toLongLong();
    user->Load(creator);
    const qint64 site = user->SiteId();
    // A creator with no site (id 0) gets the company-wide order address and contact from the
    // setup.
    if (site != 0) {
        sites->LoadSite(site);
        ourAddress = lines(sites->ContactAddress());
        ourContact = sites->ContactName();
        ourPhone = sites->ContactPhone();
    } else {
        ourAddress = lines(setup->OrderAddress());
        ourContact = setup->ContactName();
        ourPhone = setup->ContactPhone();
    }
}

TFmRepPO::TFmRepPO() : d(std::make_unique<Impl>())
{
    d->setup = DM->Create<TSetup>();
    d->user = DM->Create<TUser>();
    d->sites = DM->Create<TSites>();
    // The money format and tax wording come from the setup once, at construction, and hold for the
    // report's whole life.
    d->moneyFormat = d->setup->UnitPriceFormat();
    // Only a TaxText setting of 1 changes the wording; every other value keeps "Plus VAT".
    if (d->setup->TaxText() == 1)
        d->taxCaption = QStringLiteral("Plus Tax");
    // A starting layout, so the object holds a layout before Prepare runs; Prepare replaces it.
    d->layout = BuiltInLayout();
}

TFmRepPO::~TFmRepPO()
{
    // The query data goes first: its copy stamp column holds a pointer into Impl and must not
    // outlive it.
    d->data.reset();
    d->sites.reset();
    d->user.reset();
    d->setup.reset();
    try {
        // Ends the global transaction the settings, address and layout were read in, if it is
        // still open.
        if (DM && DM->TGlobal.active())
            DM->TGlobal.commit();
    } catch (...) {
        // Nothing of ours is left to keep; the next use starts the transaction afresh.
    }
}

void TFmRepPO::Prepare(int orderId, fb::Transaction &tr)
{
    d->tr = &tr;
    d->orderId = orderId;
    // A stored layout wins over the built-in one; only a stored layout needs the copy stamp added.
    if (std::optional<ReportLayout> stored = d->storedLayout()) {
        d->layout = std::move(*stored);
        addCopyStamp(d->layout);
    } else {
        d->layout = BuiltInLayout();
    }

    d->data = std::make_unique<QueryData>(
        DM->DB, tr, QStringLiteral("select * from orders where o_id = :o_id"));
    d->data->setParam(QStringLiteral("o_id"), QVariant::fromValue<qlonglong>(orderId));
    // The child queries take their parameters from the order row: its o_id for the lines and its
    // o_vendor_id for the vendor.
    d->data->addChild(QStringLiteral("lines"),
                      QStringLiteral("select * from Order_Lines where OL_ORDER_ID = ?o_id"));
    d->data->addChild(QStringLiteral("vendor"),
                      QStringLiteral("select * from Vendors where v_id = ?o_vendor_id"));
    // Needs the order row, so it runs after the data is set up; the values are copied into the
    // lambdas below, so they stay fixed for this run.
    d->readOurAddress();
    const QString address = d->ourAddress, contact = d->ourContact, phone = d->ourPhone,
                  tax = d->taxCaption;
    d->data->addCalculated(OurAddressColumn, [address](const ReportData &) { return address; });
    d->data->addCalculated(OurContactColumn, [contact](const ReportData &) { return contact; });
    d->data->addCalculated(OurPhoneColumn, [phone](const ReportData &) { return phone; });
    d->data->addCalculated(TaxTextColumn, [tax](const ReportData &) { return tax; });
    // Captures the impl rather than a copy, because copyText changes with each copy the recorder
    // begins.
    d->data->addCalculated(CopyStampColumn,
                           [impl = d.get()](const ReportData &) { return impl->copyText; });
    // Applied last, after the layout is chosen, so stored and built-in layouts alike print money
    // in the setup's format.
    applyMoneyFormat(d->layout.bands, d->moneyFormat);
}

ReportDevice TFmRepPO::Print(bool toScreen)
{
    // Checks the order row is still there before anything is printed or recorded.
    if (!d->data->first())
        throw Failure(QStringLiteral("The purchase order to be printed (id %1) is not in the "
                                     "database: another workstation may have deleted it.")
                          .arg(d->orderId));
    // Starts on the preview or the printer; the returned device says where the report went in the
    // end.
    const ReportDevice device =
        runReport(d->layout, *d->data, toScreen ? ReportDevice::Preview : ReportDevice::Printer,
                  nullptr, &d->copies);
    // Only a run that ended on the printer marks the order printed, with the current time, saved
    // in the caller's transaction.
    if (device == ReportDevice::Printer) {
        TOrder order(nullptr, DM->Context(d->tr));
        order.LoadOrder(d->orderId);
        order.SetPrinted(true);
        order.SetPrintedDate(QDateTime::currentDateTime());
        order.Save();
    }
    return device;
}

int TFmRepPO::PrintToPdf(const QString &fileName)
{
    // Renders without the copies recorder, so no history is written and the stamp column stays
    // empty.
    ReportRenderer renderer(d->layout, *d->data);
    return renderer.renderToPdf(fileName);
}

int TFmRepPO::SaveAsPdf(const QString &fileName)
{
    // Passes the recorder, so the file is recorded and stamped as a copy of the order.
    return writeReportPdf(d->layout, *d->data, fileName, &d->copies);
}

void TFmRepPO::Design()
{
    ReportDesigner designer(d->layout, d->data.get());
    designer.setWindowTitle(QStringLiteral("Purchase Order Report Designer"));
    designer.setFieldNames(FieldNames());
    // On Save the edited layout is stored and committed, then the money format is reapplied to the
    // layout now held.
    designer.setSaveHandler([this](const ReportLayout &edited) {
        d->storeLayout(edited);
        applyMoneyFormat(d->layout.bands, d->moneyFormat);
    });
    kit::execDialog(designer);
}

QStringList TFmRepPO::FieldNames()
{
    auto columns = [](Catalogue::Family family, const QString &prefix) {
        QStringList names;
        for (const QString &column : Catalogue::table(family).columns)
            names << prefix + column.toUpper();
        return names;
    };
    // Order line columns appear both bare, for fields inside the lines sub-report, and as
    // "lines.COLUMN", for totals outside it, such as lines.OL_PRICE in the summary.
    return columns(Catalogue::Orders, QString()) + columns(Catalogue::OrderLines, QString()) +
           columns(Catalogue::OrderLines, QStringLiteral("lines.")) +
           columns(Catalogue::Vendor, QStringLiteral("vendor.")) +
           QStringList{OurAddressColumn, OurContactColumn, OurPhoneColumn, TaxTextColumn,
                       CopyStampColumn};
}

const ReportLayout &TFmRepPO::Layout() const
{
    return d->layout;
}

QString TFmRepPO::OurAddress() const
{
    return d->ourAddress;
}

QString TFmRepPO::OurContact() const
{
    return d->ourContact;
}

QString TFmRepPO::OurPhone() const
{
    return d->ourPhone;
}

QString TFmRepPO::MoneyFormat() const
{
    return d->moneyFormat;
}

QString TFmRepPO::TaxCaption() const
{
    return d->taxCaption;
}

ReportLayout TFmRepPO::BuiltInLayout()
{
    ReportLayout layout;
    layout.name = PurchaseOrderReportName;
    layout.page.size = QPageSize::Letter;
    layout.page.orientation = QPageLayout::Portrait;
    layout.page.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    const double width = layout.page.bodyWidth();
    using enum ElementKind;

    // Columns of the order lines, and of the total under the costs.
    const QRectF desc(0, 0, 88, 5), code(90, 0, 32, 5), unit(124, 0, 26, 5), qty(152, 0, 22, 5),
        cost(176, 0, width - 176, 5);
    // The order total and tax wording sit under the cost column, starting 10 to its left.
    const double totalX = 166, totalWidth = width - totalX;

    // clang-format off
    Band title = band(BandKind::Title, 14, {
        // kind    name                  text                 field                rect                          look       pt  format, value
        {Label,    "title",              "Purchase Order",    {},                  {0, 0, width, 12},            Bold,      20},
    });
    Band header = band(BandKind::PageHeader, 62, {
        {Field,    "vendorName",         {},                  "vendor.V_NAME",     {0, 0, 95, 6},                Bold,      11},
        {Field,    "vendorAddress",      {},                  "vendor.V_ADDRESS",  {0, 6, 95, 28},               Wrap},
        {Field,    "ourAddress",         {},                  OurAddressColumn,    {width - 80, 0, 80, 24},      Wrap},
        {Field,    "ourContact",         "Contact: %1",       OurContactColumn,    {width - 80, 25, 80, 5}},
        {Field,    "ourPhone",           "Phone: %1",         OurPhoneColumn,      {width - 80, 30, 80, 5}},
        {Label,    "orderNumberCaption", "Order Number:",     {},                  {0, 40, 40, 5},               Underline},
        {Label,    "vendorRefCaption",   "Your Order Ref:",   {},                  {0, 46, 40, 5},               Underline},
        {Label,    "orderDateCaption",   "Order Date:",       {},                  {0, 52, 40, 5},               Underline},
        {Field,    "orderNumber",        {},                  "O_ORDER_NUMBER",    {42, 40, 80, 5},              Bold},
        {Field,    "vendorRef",          {},                  "O_VENDOR_REF",      {42, 46, 80, 5},              Bold},
        {Field,    "orderDate",          {},                  "O_ORDER_DATE",      {42, 52, 80, 5},              Bold,      10, "dd/MM/yyyy"},
    });
    // The stamp is added to the page header so every page of a copy carries it.
    header.elements.push_back(copyStamp(width));
    // The order itself: its lines follow in the sub-report.
    Band detail = band(BandKind::Detail, 0, {});
    Band heading = band(BandKind::GroupHeader, 8, {
        {Label,    "descCaption",        "Item Description",  {},                  desc,                         Bold},
        {Label,    "codeCaption",        "Item Code",         {},                  code,                         Bold},
        {Label,    "unitCaption",        "Unit Price",        {},                  unit,                         Bold | Right},
        {Label,    "qtyCaption",         "Quantity",          {},                  qty,                          Bold | Right},
        {Label,    "costCaption",        "Cost",              {},                  cost,                         Bold | Right},
        {Line,     "headingRule",        {},                  {},                  {0, 6.5, width, 0}},
    });
    Band line = band(BandKind::Detail, 6, {
        {Field,    "itemDesc",           {},                  "OL_ITEM_DESC",      desc,                         Wrap | Stretch},
        {Field,    "itemCode",           {},                  "OL_ITEM_CODE",      code,                         Wrap | Stretch},
        {Field,    "unitPrice",          {},                  "OL_UNIT_PRICE",     unit,                         Right},
        {Field,    "quantity",           {},                  "OL_QUANTITY",       qty,                          Right},
        {Field,    "cost",               {},                  "OL_PRICE",          cost,                         Right},
    });
    Band summary = band(BandKind::Summary, 18, {
        {Line,     "totalRule",          {},                  {},                  {0, 0.5, width, 0}},
        {Label,    "orderTotalCaption",  "Order Total: ",     {},                  {124, 2, 42, 5},              Bold | Right},
        {Field,    "orderTotal",         {},                  "lines.OL_PRICE",    {totalX, 2, totalWidth, 5},   Bold | Right | Sum},
        {Field,    "taxText",            {},                  TaxTextColumn,       {totalX, 8, totalWidth, 5},   Bold | Right},
    });
    Band footer = band(BandKind::PageFooter, 8, {
        {System,   "printDate",          {},                  {},                  {0, 2, 80, 5},                Plain,     10, {}, SystemValue::DateTime},
        {System,   "pageOfPages",        "Page %1 of %2",     {},                  {width - 60, 2, 60, 5},       Right,     10, {}, SystemValue::PageOfPages},
    });
    // clang-format on

    heading.keepTogether = true;
    // The column headings stay with the first line and are repeated at the top of each page the
    // lines run onto.
    heading.repeatOnNewPage = true;
    Band lines = makeBand(BandKind::SubReport, 0);
    // Runs over the "lines" child query that Prepare adds, once for each order line.
    lines.data = QStringLiteral("lines");
    lines.bands = {heading, line};

    // The order of the bands here is the order they are laid out and printed in.
    layout.bands = {title, header, detail, lines, summary, footer};
    return layout;
}

ReportDevice PrintOrderReport(int orderId, fb::Transaction &tr, bool toScreen)
{
    TFmRepPO report;
    report.Prepare(orderId, tr);
    return report.Print(toScreen);
}

void DesignOrderReport(fb::Transaction &tr)
{
    TFmRepPO report;
    // Designs against the first order's data; a cast keeps the int the Prepare parameter takes.
    report.Prepare(int(TOrder::FirstOrderId(DM->Context())), tr);
    report.Design();
}
