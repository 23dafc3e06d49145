#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

// Writes the smallest old-style spreadsheet files that hold one sheet of text and
// number cells, in each record layout the vendor import reads: versions 2, 3 and 4
// as the bare record stream those versions wrote, 5 (and 7, the same layout) and 8
// inside a compound document as later versions did. The test fixtures kept under
// tests/core/invoices/xls are written by this and checked against it.
namespace biff {

// A cell is a QString (a label) or a double (a number); an invalid QVariant is
// left empty.
using Rows = QList<QVariantList>;

// version is 2, 3, 4, 5, 7 or 8.
QByteArray workbook(int version, const Rows &rows);

// A compound document holding one stream of the given name.
QByteArray compoundDocument(const QString &streamName, const QByteArray &stream);

} // namespace biff
