/*
 * Builds spreadsheet files for tests. writeXlsx hands each cell to libxlsxwriter; odsContent
 * writes content.xml by hand; writeOds packs that file after a mimetype member into a zip through
 * writeZip. Double cells become numbers, invalid QVariants stay empty, and any other value is
 * written as its toString text. Failures throw std::runtime_error.
 */
#include "SheetFiles.h"

#include <QFile>
#include <QTest>
#include <minizip/zip.h>
#include <stdexcept>
#include <xlsxwriter.h>

namespace sheetfiles {

void writeXlsx(const QString &path, const Rows &rows)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook)
        throw std::runtime_error("libxlsxwriter cannot start a workbook");
    // A null name gives the library's default sheet name.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &cell = rows[r][c];
            // Skipping the cell leaves it empty; the cells after it keep their column index c.
            if (!cell.isValid())
                continue;
            // Only a real double becomes a number: an int QVariant holding 3 is written as the
            // text "3".
            if (cell.typeId() == QMetaType::Double)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                       cell.toString().toUtf8().constData(), nullptr);
        }
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter cannot write the workbook");
}

QByteArray odsContent(const Rows &rows)
{
    // The single sheet is always named "Vendors".
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:spreadsheet><table:table table:name=\"Vendors\">";
    for (const QVariantList &row : rows) {
        xml += "<table:table-row>";
        for (const QVariant &cell : row) {
            // An empty cell element is still written, so the cells after it keep their columns.
            if (!cell.isValid())
                xml += "<table:table-cell/>";
            else if (cell.typeId() == QMetaType::Double)
                xml += "<table:table-cell office:value-type=\"float\" office:value=\"" +
                       QByteArray::number(cell.toDouble(), 'g', 17) + "\"><text:p>" +
                       QByteArray::number(cell.toDouble()) + "</text:p></table:table-cell>";
            else
                xml += "<table:table-cell office:value-type=\"string\"><text:p>" +
                       cell.toString().toHtmlEscaped().toUtf8() + "</text:p></table:table-cell>";
        }
        xml += "</table:table-row>";
    }
    xml += "</table:table></office:spreadsheet></office:body></office:document-content>";
    return xml;
}

void writeOds(const QString &path, const QByteArray &content)
{
    // The media type comes first and stored, as the format asks.
    writeZip(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                    {QStringLiteral("content.xml"), content}});
}

void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &members, bool store)
{
    const QByteArray file = QFile::encodeName(path);
    zipFile zip = zipOpen64(file.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create the zip archive");
    for (const auto &[name, data] : members) {
        // The mimetype member is stored whatever store says.
        const bool stored = store || name == QLatin1String("mimetype");
        zip_fileinfo info{};
        // Method 0 with level 0 stores the member; otherwise it is deflated at level 6. The zip64
        // flag is set only for members above 0x7fffffff bytes.
        if (zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0,
                                  nullptr, stored ? 0 : Z_DEFLATED, stored ? 0 : 6,
                                  data.size() > 0x7fffffff) != ZIP_OK ||
            zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            // The archive is closed before throwing, so the handle is not left open.
            zipClose(zip, nullptr);
            throw std::runtime_error("cannot write a zip member");
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot close the zip archive");
}

} // namespace sheetfiles
