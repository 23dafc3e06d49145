#pragma once

#include <QByteArray>
#include <QString>

class TExportBatch;

// The file an export batch is handed to the accounts system in: comma-separated
// text (RFC 4180: CR LF line ends, fields holding a comma, a quote or a line break
// enclosed in quotes, quotes doubled), UTF-8, one header row, one row per invoice
// ordered by invoice number, and a last row with the batch's invoice count and
// totals. Dates are written yyyy-MM-dd and amounts with a point and two decimals,
// whatever the user's regional settings; an empty field is a NULL. The amounts are
// those of BatchAmounts, so the file balances as written: each row's gross is its
// net and VAT, and the last row adds the rows. The same batch always gives the same
// bytes.
//
// Columns: Batch Number, Order Number, Vendor Code, Invoice Number, Invoice Date,
// Net, VAT, Gross. The last row holds the batch number, "Total", an empty vendor
// code, the invoice count in the invoice number's place, an empty date and the
// batch's net, VAT and gross totals.
namespace ExportBatchFile {

// The file's bytes for the batch's invoices as the database holds them now. A
// batch whose invoices no longer come to its stored count and totals is refused
// with a Failure naming the difference.
QByteArray contents(TExportBatch &batch);

// Writes the file, replacing one of that name only once the whole file is written.
// A file that cannot be written raises FileWriteFailure; nothing else changes.
void write(TExportBatch &batch, const QString &fileName);

} // namespace ExportBatchFile
