#include "StandingOrderReport.h"

#include "base/Currency.h"

using namespace kit::report;
using namespace sysreport;

namespace {

QVariant grossOf(const ReportData &invoice)
{
    const Currency net =
        Currency::fromDouble(invoice.value(QStringLiteral("I_NET_TOTAL")).toDouble());
    const Currency vat =
        Currency::fromDouble(invoice.value(QStringLiteral("I_VAT_TOTAL")).toDouble());
    return (net + vat).toDouble();
}

} // namespace

void TStandingOrderReport::AddDetails(QueryData &orders)
{
    QueryData &invoices =
        orders.addChild(QStringLiteral("invoices"),
                        QStringLiteral("select * from invoices where i_order_id = :o_id\n"
                                       "order by i_invoice_number"));
    invoices.addCalculated(GrossColumn, grossOf);
    // The description printed is the order's first line's: the lines come in their
    // order on the order, not in whatever order the database happens to keep them.
    orders.addChild(QStringLiteral("lines"), QStringLiteral("select * from order_lines\n"
                                                            "where ol_order_id = :o_id\n"
                                                            "order by ol_line_order, ol_id"));
}

void TStandingOrderReport::AddBody(const QString &groupField, bool showVendor)
{
    const double width = FLayout.page.bodyWidth();
    const QString gross = QStringLiteral("invoices.") + GrossColumn;

    const double captions = showVendor ? 7 : 1;
    Band header = makeBand(BandKind::GroupHeader, captions + 6, groupField);
    header.keepTogether = true;
    header.repeatOnNewPage = true;
    if (showVendor) {
        Element vendor =
            Field(QStringLiteral("fVendorName"), QStringLiteral("V_NAME"), 0, 1, width);
        vendor.font.bold = true;
        vendor.font.pointSize = 10;
        header.elements.push_back(vendor);
    }
    // Order columns: number, requisition, date invoiced, net amount, ordered by.
    const double orderX[] = {0, 29, 67, 96, 130};
    const double orderWidth[] = {28, 37, 27, 30, width - 130};
    const std::pair<QString, QString> orderCaptions[] = {
        {QStringLiteral("lOrderNumber"), QStringLiteral("Order Number")},
        {QStringLiteral("lRequisition"), QStringLiteral("Requisition Number")},
        {QStringLiteral("lDateInvoiced"), QStringLiteral("Date Invoiced")},
        {QStringLiteral("lNetAmount"), QStringLiteral("Net Amount")},
        {QStringLiteral("lOrderedBy"), QStringLiteral("Ordered By")},
    };
    for (int i = 0; i < 5; ++i)
        header.elements.push_back(Label(orderCaptions[i].first, orderCaptions[i].second, orderX[i],
                                        captions, orderWidth[i],
                                        i == 3 ? Qt::AlignRight : Qt::AlignLeft, true));
    AddBand(std::move(header));

    Band detail = makeBand(BandKind::Detail, 2 * RowHeight + 1);
    detail.elements.push_back(Field(QStringLiteral("fOrderNumber"),
                                    QStringLiteral("O_ORDER_NUMBER"), orderX[0], 1, orderWidth[0]));
    detail.elements.push_back(Field(QStringLiteral("fRequisition"),
                                    QStringLiteral("O_REQUISITION_NUMBER"), orderX[1], 1,
                                    orderWidth[1]));
    detail.elements.push_back(Field(QStringLiteral("fDateInvoiced"),
                                    QStringLiteral("O_DATE_INVOICE"), orderX[2], 1, orderWidth[2],
                                    QStringLiteral("shortdate")));
    detail.elements.push_back(Money(QStringLiteral("fNetAmount"), QStringLiteral("O_TOTAL_AMT"),
                                    orderX[3], 1, orderWidth[3]));
    detail.elements.push_back(Field(QStringLiteral("fOrderedBy"), QStringLiteral("OP_NAME"),
                                    orderX[4], 1, orderWidth[4]));
    // The order's first line tells what the order is for.
    Element description = Field(QStringLiteral("fDescription"),
                                QStringLiteral("lines.OL_ITEM_DESC"), 8, 1 + RowHeight, width - 8);
    description.font.italic = true;
    description.wordWrap = true;
    description.stretch = true;
    detail.elements.push_back(description);
    AddBand(std::move(detail));

    Band invoices = makeBand(BandKind::SubReport, 0);
    invoices.data = QStringLiteral("invoices");
    Band invoiceHeader = makeBand(BandKind::GroupHeader, RowHeight + 1);
    invoiceHeader.keepTogether = true;
    invoiceHeader.repeatOnNewPage = true;
    const std::pair<QString, QString> invoiceCaptions[] = {
        {QStringLiteral("lInvoiceNumber"), QStringLiteral("Invoice Number")},
        {QStringLiteral("lReceivedDate"), QStringLiteral("Recieved Date")},
        {QStringLiteral("lPaidDate"), QStringLiteral("Paid Date")},
        {QStringLiteral("lNetTotal"), QStringLiteral("Net Total")},
        {QStringLiteral("lVatTotal"), QStringLiteral("Vat Total")},
        {QStringLiteral("lGrossTotal"), QStringLiteral("Gross Total")},
    };
    const double invoiceX[] = {8, 39, 67, 96, 128, 158};
    const double invoiceWidth[] = {30, 27, 27, 30, 28, width - 158};
    for (int i = 0; i < 6; ++i) {
        Element caption = Label(invoiceCaptions[i].first, invoiceCaptions[i].second, invoiceX[i], 1,
                                invoiceWidth[i], i >= 3 ? Qt::AlignRight : Qt::AlignLeft, true);
        caption.font.italic = true;
        invoiceHeader.elements.push_back(caption);
    }
    invoices.bands.push_back(invoiceHeader);

    Band invoice = makeBand(BandKind::Detail, RowHeight);
    invoice.elements.push_back(Field(QStringLiteral("fInvoiceNumber"),
                                     QStringLiteral("I_INVOICE_NUMBER"), invoiceX[0], 0,
                                     invoiceWidth[0]));
    invoice.elements.push_back(Field(QStringLiteral("fReceivedDate"),
                                     QStringLiteral("I_RECEIVED_DATE"), invoiceX[1], 0,
                                     invoiceWidth[1], QStringLiteral("shortdate")));
    invoice.elements.push_back(Field(QStringLiteral("fPaidDate"), QStringLiteral("I_PAY_DATE"),
                                     invoiceX[2], 0, invoiceWidth[2], QStringLiteral("shortdate")));
    invoice.elements.push_back(Money(QStringLiteral("fNetTotal"), QStringLiteral("I_NET_TOTAL"),
                                     invoiceX[3], 0, invoiceWidth[3]));
    invoice.elements.push_back(Money(QStringLiteral("fVatTotal"), QStringLiteral("I_VAT_TOTAL"),
                                     invoiceX[4], 0, invoiceWidth[4]));
    invoice.elements.push_back(
        Money(QStringLiteral("fGrossTotal"), GrossColumn, invoiceX[5], 0, invoiceWidth[5]));
    invoices.bands.push_back(invoice);

    Band invoiceTotal = makeBand(BandKind::Summary, RowHeight + 2);
    invoiceTotal.elements.push_back(
        Rule(QStringLiteral("lOrderInvoicesRule"), invoiceX[5], 0.5, invoiceWidth[5]));
    invoiceTotal.elements.push_back(Label(QStringLiteral("lOrderInvoices"),
                                          QStringLiteral("Total of Invoices"), invoiceX[3], 1, 60,
                                          Qt::AlignLeft, true));
    invoiceTotal.elements.push_back(Money(QStringLiteral("fOrderInvoices"), GrossColumn,
                                          invoiceX[5], 1, invoiceWidth[5], Aggregate::Sum));
    invoices.bands.push_back(invoiceTotal);
    AddBand(std::move(invoices));

    Band footer = makeBand(BandKind::GroupFooter, 2 * RowHeight + 3, groupField);
    footer.elements.push_back(Rule(QStringLiteral("lGroupRule"), 40, 0.5, width - 40));
    footer.elements.push_back(Label(QStringLiteral("lGroupInvoices"),
                                    QStringLiteral("Total of Invoices"), 40, 1, 54, Qt::AlignLeft,
                                    true));
    footer.elements.push_back(Money(QStringLiteral("fGroupInvoices"), gross, invoiceX[5], 1,
                                    invoiceWidth[5], Aggregate::Sum));
    footer.elements.push_back(Label(QStringLiteral("lGroupOrders"),
                                    QStringLiteral("Total of Orders"), 40, 1 + RowHeight, 54,
                                    Qt::AlignLeft, true));
    footer.elements.push_back(Money(QStringLiteral("fGroupOrders"), QStringLiteral("O_TOTAL_AMT"),
                                    orderX[3], 1 + RowHeight, orderWidth[3], Aggregate::Sum));
    AddBand(std::move(footer));

    Band summary = makeBand(BandKind::Summary, 2 * RowHeight + 4);
    summary.elements.push_back(Rule(QStringLiteral("lGrandRule"), 40, 1, width - 40));
    summary.elements.push_back(Label(QStringLiteral("lGrandOrders"),
                                     QStringLiteral("Grand Total of Orders"), 40, 2, 54,
                                     Qt::AlignLeft, true));
    summary.elements.push_back(Money(QStringLiteral("fGrandOrders"), QStringLiteral("O_TOTAL_AMT"),
                                     orderX[3], 2, orderWidth[3], Aggregate::Sum));
    summary.elements.push_back(Label(QStringLiteral("lGrandInvoices"),
                                     QStringLiteral("Grand Total of Invoices"), 40, 2 + RowHeight,
                                     54, Qt::AlignLeft, true));
    summary.elements.push_back(Money(QStringLiteral("fGrandInvoices"), gross, invoiceX[5],
                                     2 + RowHeight, invoiceWidth[5], Aggregate::Sum));
    AddBand(std::move(summary));
}
