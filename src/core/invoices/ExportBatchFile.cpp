/*
 * Builds and writes an export batch's file. The batch's invoice rows are read and sorted, and
 * their unrounded sums and count are checked against the batch's stored figures. Then a header
 * row, one row per invoice with penny-rounded amounts and a total row are produced. write checks
 * the folder and builds the whole contents before opening the file, then writes through QSaveFile,
 * so an existing file is replaced only on commit.
 */
#include "ExportBatchFile.h"

#include "BatchAmounts.h"
#include "base/Currency.h"
#include "base/Failure.h"
#include "base/FileWriteFailure.h"
#include "base/FormatFloat.h"
#include "cExportBatch.h"
#include "cInvoice.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct Line {
    QString order;
    QString vendorCode;
    QString number;
    QDateTime received;
    std::optional<Currency> net;
    std::optional<Currency> vat;
    qint64 id = 0;
};

// The accounts system reads a point and two decimals, never the user's own format.
QString amountText(const std::optional<Currency> &value)
{
    // An empty amount gives an empty field, which the file reads as NULL, never as 0.00.
    if (!value)
        return QString();
    FormatLocale plain;
    plain.decimalPoint = u'.';
    plain.groupSeparator = u',';
    return formatFloat(QStringLiteral("0.00"), value->toDouble(), plain);
}

// Only text holding a comma, a quote or a line break is quoted, with its quotes doubled: Smith,
// "Jr" becomes "Smith, ""Jr""".
QString field(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') &&
        !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Every row, the last included, ends in CR LF.
void appendRow(QByteArray &out, const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &f : fields)
        written << field(f);
    out += written.join(u',').toUtf8();
    out += "\r\n";
}

std::optional<Currency> amount(const QVariant &value)
{
    // An invalid or NULL value stays empty rather than becoming zero, so an invoice without lines
    // writes empty amounts.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return Currency::fromDouble(value.toDouble());
}

std::vector<Line> readLines(TExportBatch &batch)
{
    TData *data = batch.BatchInvoices().Data();
    const int order = data->FieldIndex(QStringLiteral("o_order_number"));
    const int code = data->FieldIndex(QStringLiteral("v_cfacs_code"));
    const int number = data->FieldIndex(QStringLiteral("i_invoice_number"));
    const int received = data->FieldIndex(QStringLiteral("i_received_date"));
    const int net = data->FieldIndex(QStringLiteral("i_net_total"));
    const int vat = data->FieldIndex(QStringLiteral("i_vat_total"));
    const int key = data->FieldIndex(QStringLiteral("i_id"));
    // Fetched in full first, so RecordCount covers every row and not only those fetched so far.
    data->FetchAll();
    std::vector<Line> lines;
    lines.reserve(size_t(data->RecordCount()));
    for (int r = 0; r < data->RecordCount(); ++r)
        lines.push_back({data->Value(r, order).toString(), data->Value(r, code).toString(),
                         data->Value(r, number).toString(), data->Value(r, received).toDateTime(),
                         amount(data->Value(r, net)), amount(data->Value(r, vat)),
                         data->Value(r, key).toLongLong()});
    // The rows stay open: they are the ones the batch screen lists under the batch.
    // The database returns the rows in no particular order; the file must not vary.
    std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        // A case-sensitive comparison by character code, with ties between equal invoice numbers
        // broken by id, so the same rows always sort the same way.
        const int byNumber = a.number.compare(b.number);
        return byNumber != 0 ? byNumber < 0 : a.id < b.id;
    });
    return lines;
}

} // namespace

namespace ExportBatchFile {

QByteArray contents(TExportBatch &batch)
{
    const QString batchNumber = batch.BatchNumber();
    const std::vector<Line> lines = readLines(batch);
    // The batch is compared as the database holds it: any change shows, also one
    // that rounds to the same pennies.
    Currency net;
    Currency vat;
    // Unrounded sums, compared exactly with the stored totals.
    for (const Line &line : lines) {
        net += line.net.value_or(Currency());
        vat += line.vat.value_or(Currency());
    }
    const Currency storedNet = Currency::fromDouble(batch.BatchNetTotal());
    const Currency storedVat = Currency::fromDouble(batch.BatchVatTotal());
    const int storedCount = batch.BatchInvoiceCount();
    // The differences are current minus stored: 11 invoices against a stored 12 report -1.
    if (net != storedNet || vat != storedVat || int(lines.size()) != storedCount)
        throw Failure(
            QStringLiteral("The file of batch %1 was not written: its invoices no longer match "
                           "the batch. The batch holds %2 invoices, net %3, VAT %4; its "
                           "invoices now number %5, net %6, VAT %7 (a difference of %8 "
                           "invoices, net %9, VAT %10).")
                .arg(batchNumber)
                .arg(storedCount)
                .arg(amountText(storedNet), amountText(storedVat))
                .arg(lines.size())
                .arg(amountText(net), amountText(vat))
                .arg(int(lines.size()) - storedCount)
                .arg(amountText(net - storedNet), amountText(vat - storedVat)));

    QByteArray out;
    appendRow(out, {QStringLiteral("Batch Number"), QStringLiteral("Order Number"),
                    QStringLiteral("Vendor Code"), QStringLiteral("Invoice Number"),
                    QStringLiteral("Invoice Date"), QStringLiteral("Net"), QStringLiteral("VAT"),
                    QStringLiteral("Gross")});
    // Totals of the rounded row amounts, so the last row adds the rows exactly as they are
    // printed.
    BatchTotals written;
    for (const Line &line : lines) {
        const BatchAmounts row = BatchAmounts::written(line.net, line.vat);
        written.add(row);
        // Only the date part of the received timestamp is written; an invalid date gives an empty
        // field.
        appendRow(out,
                  {batchNumber, line.order, line.vendorCode, line.number,
                   line.received.isValid() ? line.received.date().toString(Qt::ISODate) : QString(),
                   amountText(row.net), amountText(row.vat), amountText(row.gross())});
    }
    // The invoice count stands in the invoice-number column of the total row.
    appendRow(out, {batchNumber, QStringLiteral("Total"), QString(), QString::number(lines.size()),
                    QString(), amountText(written.net), amountText(written.vat),
                    amountText(written.gross())});
    return out;
}

void write(TExportBatch &batch, const QString &fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const QFileInfo info(fileName);
    // Checked first, so a missing folder is named plainly instead of surfacing as a save error.
    if (!info.absoluteDir().exists())
        throw FileWriteFailure(shown, QStringLiteral("the folder \"%1\" does not exist.")
                                          .arg(QDir::toNativeSeparators(info.absolutePath())));
    // Checked before the file is touched, so a refused batch leaves an older file as it was.
    const QByteArray bytes = contents(batch);
    QSaveFile file(fileName);
    // A short write counts as a failure. QSaveFile renames its temporary file over the target only
    // on commit, so on any failure an older file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileWriteFailure(shown, file.errorString() + u'.');
}

} // namespace ExportBatchFile
