#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Spreadsheet files made by the tests themselves: .xlsx through libxlsxwriter, .ods
// and any other zip archive through minizip, with the cells given as QString (text),
// double (a number) or an invalid QVariant (left empty).
namespace sheetfiles {

using Rows = QList<QVariantList>;

void writeXlsx(const QString &path, const Rows &rows);
// The content.xml of a one-sheet OpenDocument spreadsheet holding rows.
QByteArray odsContent(const Rows &rows);
// An OpenDocument spreadsheet with the given content.xml.
void writeOds(const QString &path, const QByteArray &content);
inline void writeOds(const QString &path, const Rows &rows)
{
    writeOds(path, odsContent(rows));
}
// A zip archive of the members in order; stored (not compressed) when store is true.
void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &members,
              bool store = false);

} // namespace sheetfiles
