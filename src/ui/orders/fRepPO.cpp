#include "fRepPO.h"

#include "base/Failure.h"
#include "data/cSetup.h"
#include "data/cUser.h"
#include "data/data.h"
#include "fb/Blob.h"
#include "fb/Statement.h"
#include "kit/DialogRunner.h"
#include "orders/cOrders.h"
#include "reference/cSites.h"
#include "report/ReportDesigner.h"
#include "report/ReportRenderer.h"

#include <optional>

using namespace kit::report;

namespace {

// The columns our address block and the tax wording are printed from; the report adds
// them to the order's row.
const QString OurAddressColumn = QStringLiteral("OUR_ADDRESS");
const QString OurContactColumn = QStringLiteral("OUR_CONTACT");
const QString OurPhoneColumn = QStringLiteral("OUR_PHONE");
const QString TaxTextColumn = QStringLiteral("TAX_TEXT");

// Stored texts separate their lines with CR LF.
QString lines(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

Element label(const QString &name, const QString &text, QRectF rect, Font font = {},
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    Element e = labelElement(name, text, rect);
    e.font = font;
    e.alignment = align;
    return e;
}

Element field(const QString &name, const QString &column, QRectF rect, Font font = {},
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    Element e = fieldElement(name, column, rect);
    e.font = font;
    e.alignment = align;
    return e;
}

Element rule(const QString &name, double y, double width)
{
    return lineElement(name, QRectF(0, y, width, 0));
}

Font bold(double size = 10)
{
    Font f;
    f.bold = true;
    f.pointSize = size;
    return f;
}

const Qt::Alignment Right = Qt::AlignRight | Qt::AlignTop;

// The money columns: the unit price, the line cost and the order total.
bool isMoneyColumn(const QString &fieldName)
{
    const QString column = fieldName.section(u'.', -1).toUpper();
    return column == QLatin1String("OL_UNIT_PRICE") || column == QLatin1String("OL_PRICE") ||
           column == QLatin1String("O_TOTAL_AMT");
}

void applyMoneyFormat(std::vector<Band> &bands, const QString &format)
{
    for (Band &band : bands) {
        for (Element &e : band.elements)
            if (e.kind == ElementKind::Field && isMoneyColumn(e.field))
                e.format = format;
        applyMoneyFormat(band.bands, format);
    }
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
    fb::Transaction *tr = nullptr;
    qint64 orderId = -1;
    QString ourAddress, ourContact, ourPhone;

    std::optional<ReportLayout> storedLayout();
    void storeLayout(const ReportLayout &layout);
    void writeLayout(const ReportLayout &layout);
    void readOurAddress();
};

std::optional<ReportLayout> TFmRepPO::Impl::storedLayout()
{
    fb::Statement query(DM->DB, QStringLiteral("select * from reports where report_name = :name"));
    query.setString(query.positionsOf(QStringLiteral("name")).front(), PurchaseOrderReportName);
    query.openCursor(DM->TGlobal);
    if (!query.fetchNext())
        return std::nullopt;
    QByteArray json;
    const int column = query.outputLayout().indexOf(QStringLiteral("template"));
    const QVariant v = column < 0 ? QVariant() : query.column(column).toVariant();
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
        writeLayout(edited);
        // Committed here, where a failure reaches the designer's Save and the user.
        DM->TGlobal.commitRetaining();
    } catch (...) {
        DM->RollbackWork(DM->TGlobal);
        throw;
    }
    layout = edited;
}

void TFmRepPO::Impl::writeLayout(const ReportLayout &edited)
{
    const QByteArray json = edited.toJson();
    bool exists = false;
    {
        fb::Statement refresh(DM->DB, QStringLiteral("select * from Reports where report_name = "
                                                     "?report_name"));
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
    if (data->first())
        creator = data->value(QStringLiteral("O_USER_ID")).toLongLong();
    user->Load(creator);
    const qint64 site = user->SiteId();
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
    DM->EnsureStarted(DM->TGlobal);
    d->setup = std::make_unique<TSetup>(nullptr, &DM->DB, &DM->TGlobal);
    d->user = std::make_unique<TUser>(nullptr, &DM->DB, &DM->TGlobal);
    d->sites = std::make_unique<TSites>(nullptr, &DM->DB, &DM->TGlobal);
    d->moneyFormat = d->setup->UnitPriceFormat();
    if (d->setup->TaxText() == 1)
        d->taxCaption = QStringLiteral("Plus Tax");
    d->layout = BuiltInLayout();
}

TFmRepPO::~TFmRepPO()
{
    d->data.reset();
    d->sites.reset();
    d->user.reset();
    d->setup.reset();
    try {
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
    if (std::optional<ReportLayout> stored = d->storedLayout())
        d->layout = std::move(*stored);
    else
        d->layout = BuiltInLayout();

    d->data = std::make_unique<QueryData>(
        DM->DB, tr, QStringLiteral("select * from orders where o_id = :o_id"));
    d->data->setParam(QStringLiteral("o_id"), QVariant::fromValue<qlonglong>(orderId));
    d->data->addChild(QStringLiteral("lines"),
                      QStringLiteral("select * from Order_Lines where OL_ORDER_ID = ?o_id"));
    d->data->addChild(QStringLiteral("vendor"),
                      QStringLiteral("select * from Vendors where v_id = ?o_vendor_id"));
    d->readOurAddress();
    const QString address = d->ourAddress, contact = d->ourContact, phone = d->ourPhone,
                  tax = d->taxCaption;
    d->data->addCalculated(OurAddressColumn, [address](const ReportData &) { return address; });
    d->data->addCalculated(OurContactColumn, [contact](const ReportData &) { return contact; });
    d->data->addCalculated(OurPhoneColumn, [phone](const ReportData &) { return phone; });
    d->data->addCalculated(TaxTextColumn, [tax](const ReportData &) { return tax; });
    applyMoneyFormat(d->layout.bands, d->moneyFormat);
}

ReportDevice TFmRepPO::Print(bool toScreen)
{
    if (!d->data->first())
        throw Failure(QStringLiteral("The purchase order to be printed (id %1) is not in the "
                                     "database: another workstation may have deleted it.")
                          .arg(d->orderId));
    const ReportDevice device =
        runReport(d->layout, *d->data, toScreen ? ReportDevice::Preview : ReportDevice::Printer);
    if (device == ReportDevice::Printer) {
        TOrder order(nullptr, &DM->DB, d->tr);
        order.LoadOrder(d->orderId);
        order.SetPrinted(true);
        order.SetPrintedDate(QDateTime::currentDateTime());
        order.Save();
    }
    return device;
}

int TFmRepPO::PrintToPdf(const QString &fileName)
{
    ReportRenderer renderer(d->layout, *d->data);
    return renderer.renderToPdf(fileName);
}

void TFmRepPO::Design()
{
    ReportDesigner designer(d->layout, d->data.get());
    designer.setWindowTitle(QStringLiteral("Purchase Order Report Designer"));
    designer.setFieldNames(FieldNames());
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
    return columns(Catalogue::Orders, QString()) + columns(Catalogue::OrderLines, QString()) +
           columns(Catalogue::OrderLines, QStringLiteral("lines.")) +
           columns(Catalogue::Vendor, QStringLiteral("vendor.")) +
           QStringList{OurAddressColumn, OurContactColumn, OurPhoneColumn, TaxTextColumn};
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

    Band title;
    title.kind = BandKind::Title;
    title.height = 14;
    title.elements.push_back(label(QStringLiteral("title"), QStringLiteral("Purchase Order"),
                                   QRectF(0, 0, width, 12), bold(20)));

    Band header;
    header.kind = BandKind::PageHeader;
    header.height = 62;
    Element vendorName = field(QStringLiteral("vendorName"), QStringLiteral("vendor.V_NAME"),
                               QRectF(0, 0, 95, 6), bold(11));
    Element vendorAddress = field(QStringLiteral("vendorAddress"),
                                  QStringLiteral("vendor.V_ADDRESS"), QRectF(0, 6, 95, 28));
    vendorAddress.wordWrap = true;
    Element ourAddress =
        field(QStringLiteral("ourAddress"), OurAddressColumn, QRectF(width - 80, 0, 80, 24));
    ourAddress.wordWrap = true;
    Element ourContact =
        field(QStringLiteral("ourContact"), OurContactColumn, QRectF(width - 80, 25, 80, 5));
    ourContact.text = QStringLiteral("Contact: %1");
    Element ourPhone =
        field(QStringLiteral("ourPhone"), OurPhoneColumn, QRectF(width - 80, 30, 80, 5));
    ourPhone.text = QStringLiteral("Phone: %1");
    Font underlined;
    underlined.underline = true;
    header.elements = {vendorName, vendorAddress, ourAddress, ourContact, ourPhone};
    const double captionsY = 40;
    header.elements.push_back(label(QStringLiteral("orderNumberCaption"),
                                    QStringLiteral("Order Number:"), QRectF(0, captionsY, 40, 5),
                                    underlined));
    header.elements.push_back(label(QStringLiteral("vendorRefCaption"),
                                    QStringLiteral("Your Order Ref:"),
                                    QRectF(0, captionsY + 6, 40, 5), underlined));
    header.elements.push_back(label(QStringLiteral("orderDateCaption"),
                                    QStringLiteral("Order Date:"), QRectF(0, captionsY + 12, 40, 5),
                                    underlined));
    header.elements.push_back(field(QStringLiteral("orderNumber"), QStringLiteral("O_ORDER_NUMBER"),
                                    QRectF(42, captionsY, 80, 5), bold()));
    header.elements.push_back(field(QStringLiteral("vendorRef"), QStringLiteral("O_VENDOR_REF"),
                                    QRectF(42, captionsY + 6, 80, 5), bold()));
    Element orderDate = field(QStringLiteral("orderDate"), QStringLiteral("O_ORDER_DATE"),
                              QRectF(42, captionsY + 12, 80, 5), bold());
    orderDate.format = QStringLiteral("dd/MM/yyyy");
    header.elements.push_back(orderDate);

    // Column positions of the lines.
    const QRectF desc(0, 0, 88, 5), code(90, 0, 32, 5), unit(124, 0, 26, 5), qty(152, 0, 22, 5),
        cost(176, 0, width - 176, 5);

    Band detail; // the order itself: its lines follow in the sub-report
    detail.kind = BandKind::Detail;
    detail.height = 0;

    Band lines;
    lines.kind = BandKind::SubReport;
    lines.data = QStringLiteral("lines");
    lines.height = 0;
    Band heading;
    heading.kind = BandKind::GroupHeader;
    heading.height = 8;
    heading.keepTogether = true;
    heading.repeatOnNewPage = true;
    heading.elements = {
        label(QStringLiteral("descCaption"), QStringLiteral("Item Description"), desc, bold()),
        label(QStringLiteral("codeCaption"), QStringLiteral("Item Code"), code, bold()),
        label(QStringLiteral("unitCaption"), QStringLiteral("Unit Price"), unit, bold(), Right),
        label(QStringLiteral("qtyCaption"), QStringLiteral("Quantity"), qty, bold(), Right),
        label(QStringLiteral("costCaption"), QStringLiteral("Cost"), cost, bold(), Right),
        rule(QStringLiteral("headingRule"), 6.5, width)};
    Band line;
    line.kind = BandKind::Detail;
    line.height = 6;
    Element itemDesc = field(QStringLiteral("itemDesc"), QStringLiteral("OL_ITEM_DESC"), desc);
    itemDesc.wordWrap = true;
    itemDesc.stretch = true;
    Element itemCode = field(QStringLiteral("itemCode"), QStringLiteral("OL_ITEM_CODE"), code);
    itemCode.wordWrap = true;
    itemCode.stretch = true;
    line.elements = {
        itemDesc, itemCode,
        field(QStringLiteral("unitPrice"), QStringLiteral("OL_UNIT_PRICE"), unit, {}, Right),
        field(QStringLiteral("quantity"), QStringLiteral("OL_QUANTITY"), qty, {}, Right),
        field(QStringLiteral("cost"), QStringLiteral("OL_PRICE"), cost, {}, Right)};
    lines.bands = {heading, line};

    Band summary;
    summary.kind = BandKind::Summary;
    summary.height = 18;
    Element total = field(QStringLiteral("orderTotal"), QStringLiteral("lines.OL_PRICE"),
                          QRectF(cost.x() - 10, 2, cost.width() + 10, 5), bold(), Right);
    total.aggregate = Aggregate::Sum;
    summary.elements = {rule(QStringLiteral("totalRule"), 0.5, width),
                        label(QStringLiteral("orderTotalCaption"), QStringLiteral("Order Total: "),
                              QRectF(unit.x(), 2, cost.x() - 10 - unit.x(), 5), bold(), Right),
                        total,
                        field(QStringLiteral("taxText"), TaxTextColumn,
                              QRectF(cost.x() - 10, 8, cost.width() + 10, 5), bold(), Right)};

    Band footer;
    footer.kind = BandKind::PageFooter;
    footer.height = 8;
    Element printed;
    printed.kind = ElementKind::System;
    printed.name = QStringLiteral("printDate");
    printed.system = SystemValue::DateTime;
    printed.rect = QRectF(0, 2, 80, 5);
    Element pages = printed;
    pages.name = QStringLiteral("pageOfPages");
    pages.system = SystemValue::PageOfPages;
    pages.text = QStringLiteral("Page %1 of %2");
    pages.rect = QRectF(width - 60, 2, 60, 5);
    pages.alignment = Right;
    footer.elements = {printed, pages};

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
    report.Prepare(int(TOrder::FirstOrderId()), tr);
    report.Design();
}
