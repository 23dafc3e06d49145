// Spreadsheet files read as rows of cell texts: every kind the vendor import takes,
// and files that are damaged, of another kind or made to hurt the reader.
#include "base/FileWriteFailure.h"
#include "base/SheetReader.h"
#include "base/XlsxWriter.h"
#include "support/BiffWriter.h"
#include "support/SheetFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#if defined(__SANITIZE_ADDRESS__)
// Under GCC, AddressSanitizer builds define __SANITIZE_ADDRESS__, while Clang reports it through
// __has_feature, so both are checked. Any other build gets false below, which lets the macro be
// read as a plain bool where the memory-limit case chooses its expected result.
#define TAVERMOSS_ADDRESS_SANITIZER true
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVERMOSS_ADDRESS_SANITIZER true
#endif
#endif
#ifndef TAVERMOSS_ADDRESS_SANITIZER
#define TAVERMOSS_ADDRESS_SANITIZER false
#endif

namespace {

using Rows = QList<QVariantList>;

// The sheet every kind of file is made with; the old-format files kept beside this
// test were written by the test support's writer from it.
Rows vendorSheet()
{
    // A null QVariant is an empty cell. The expected read turns each one into an empty string
    // placed between its neighbours, so the positions of the later cells do not change.
    const QVariant none;
    // The second row is empty on purpose. The expected read jumps from row 1 to row 3, which shows
    // that an empty row is left out instead of being returned with no cells.
    return {
        {QStringLiteral("Acme Ltd"), QStringLiteral("Jo Smith"), QStringLiteral("1 High St"),
         QStringLiteral("Town"), none, none, none, 5551234.0, QStringLiteral("0456")},
        {},
        {QStringLiteral("Zeta M\u00fcller & Co"), none, QStringLiteral("Quay 2")},
        {QStringLiteral("Beta"), 12.5},
        {QStringLiteral("Wide"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
         QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"),
         QStringLiteral("h"), QStringLiteral("extra")},
    };
}

// Rows are numbered from 1, as the file holds them. Numbers read back with no trailing ".0"
// (5551234.0 becomes "5551234", 12.5 stays "12.5"). The text "0456" keeps its leading zero. All
// ten cells of the wide row come back.
std::vector<kit::SheetRow> vendorSheetRead()
{
    return {
        {1, {"Acme Ltd", "Jo Smith", "1 High St", "Town", "", "", "", "5551234", "0456"}},
        {3, {"Zeta M\u00fcller & Co", "", "Quay 2"}},
        {4, {"Beta", "12.5"}},
        {5, {"Wide", "a", "b", "c", "d", "e", "f", "g", "h", "extra"}},
    };
}

// The path is built from TAVERMOSS_TEST_SOURCE, so the kept files are read in place in the source
// tree. For example, version 8 gives .../core/base/xls/vendors-v8.xls.
QString fixture(int version)
{
    return QStringLiteral(TAVERMOSS_TEST_SOURCE "/core/base/xls/vendors-v%1.xls").arg(version);
}

// Returns the path, so one call can both write a file and name it for the next step. A short or
// failed write ends the whole run through qFatal, because every later check would read a wrong
// file.
QString write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The archives built from this hold no relationships part. The "workbook without its sheet"
// refusal shows that the reader looks for xl/worksheets/sheet1.xml by that name.
QByteArray minimalWorkbook()
{
    return "<?xml version=\"1.0\"?><workbook "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// An .xlsx archive with a hand-written sheet part.
void writeXlsxSheet(const QString &path, const QByteArray &sheet)
{
    // The archive has only these two entries, so each hand-written case changes one thing: the
    // sheet part.
    sheetfiles::writeZip(path, {{QStringLiteral("xl/workbook.xml"), minimalWorkbook()},
                                {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

// The prologue goes between the XML declaration and the root element, the only place a DOCTYPE may
// stand. The entity case uses this spot.
QByteArray sheetXml(const QByteArray &rows, const QByteArray &prologue = {})
{
    return "<?xml version=\"1.0\"?>" + prologue +
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// The given rows go into the first table. A second table holding "second sheet" follows it, and
// that text never appears in any expected result, which shows that reading stops after the first
// sheet.
QByteArray odsXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
           "<office:spreadsheet><table:table>" +
           rows +
           "</table:table><table:table><table:table-row><table:table-cell "
           "office:value-type=\"string\"><text:p>second sheet</text:p>"
           "</table:table-cell></table:table-row></table:table></office:spreadsheet>"
           "</office:body></office:document-content>";
}

// Each row becomes "number:cells joined by |", one line per row. For example, {4, {"Beta",
// "12.5"}} gives "4:Beta|12.5", so a failed QCOMPARE prints the whole difference as text.
QString describe(const std::vector<kit::SheetRow> &rows)
{
    QStringList lines;
    for (const kit::SheetRow &row : rows)
        lines << QString::number(row.number) + u':' + row.cells.join(u'|');
    return lines.join(u'\n');
}

} // namespace

// For each slot named with _data, QTest runs the matching slot once for every row that slot adds.
class TestSheetReader : public QObject {
    Q_OBJECT

private slots:
    void keptFilesAreTheWritersOwn_data();
    void keptFilesAreTheWritersOwn();
    void readsEveryKind_data();
    void readsEveryKind();
    void readsOpenDocumentLayouts();
    void refusesWithAMessage_data();
    void refusesWithAMessage();
    void writtenCellsKeepTheirTypes();
    void unwritableWorkbookLeavesNothing();
    void hostileOldFormatFileIsRefusedAndReadingGoesOn();
    void failingXlsReaderIsARefusal_data();
    void failingXlsReaderIsARefusal();
};

// These are the six versions the refusal message lists. There is no 6.
void TestSheetReader::keptFilesAreTheWritersOwn_data()
{
    QTest::addColumn<int>("version");
    for (int version : {2, 3, 4, 5, 7, 8})
        QTest::addRow("version %d", version) << version;
}

// The kept old-format files are exactly what the test support writes: none came from
// anywhere else, and a change to the writer shows here.
void TestSheetReader::keptFilesAreTheWritersOwn()
{
    QFETCH(int, version);
    QFile file(fixture(version));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // The kept file is compared byte for byte, so the writer must give the same bytes every time
    // it writes the same sheet.
    QCOMPARE(file.readAll(), biff::workbook(version, vendorSheet()));
}

void TestSheetReader::readsEveryKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<kit::SheetFormat>("format");
    for (int version : {2, 3, 4, 5, 7, 8})
        QTest::addRow("xls %d.0", version)
            << QStringLiteral("xls%1").arg(version) << kit::SheetFormat::Xls;
    QTest::newRow("xlsx") << "xlsx" << kit::SheetFormat::Xlsx;
    QTest::newRow("ods") << "ods" << kit::SheetFormat::Ods;
    // The kind is told by the content, not by the name.
    QTest::newRow("xlsx named .xls") << "xlsx-as-xls" << kit::SheetFormat::Xlsx;
}

void TestSheetReader::readsEveryKind()
{
    QFETCH(QString, kind);
    QFETCH(kit::SheetFormat, format);
    QTemporaryDir dir;
    QString path;
    // Only the old-format kinds "xls2" to "xls8" are four characters long and end in a digit.
    // "xlsx" ends in a letter and falls through to the branches below.
    if (kind.size() == 4 && kind[3].isDigit()) {
        path = fixture(kind.mid(3).toInt());
    } else if (kind == u"xlsx") {
        path = dir.filePath("vendors.xlsx");
        sheetfiles::writeXlsx(path, vendorSheet());
    } else if (kind == u"xlsx-as-xls") {
        path = dir.filePath("vendors.xls");
        sheetfiles::writeXlsx(path, vendorSheet());
    } else {
        path = dir.filePath("vendors.ods");
        sheetfiles::writeOds(path, vendorSheet());
    }
    // formatOf goes by content. The "xlsx-as-xls" row expects Xlsx even though the file is named
    // vendors.xls.
    QCOMPARE(kit::SheetReader::formatOf(path), format);
    // Both sides go through describe, so a difference shows as readable rows.
    QCOMPARE(describe(kit::SheetReader::read(path)), describe(vendorSheetRead()));
}

// What spreadsheet programs write besides plain cells: repeated cells and rows, the
// empty rows repeated to the end of the sheet, spaces and paragraphs as elements, a
// comment on a cell, covered cells, rows inside groups; only the first sheet is read.
void TestSheetReader::readsOpenDocumentLayouts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("layouts.ods");
    // The last row repeats an empty 1024-cell row 1048570 times, about 1.07 billion cells, far
    // above the 4194304-cell limit the refusal case hits. The test expects a normal read, so the
    // reader must not expand these empty repeats into that limit.
    sheetfiles::writeOds(
        path, odsXml("<table:table-column table:number-columns-repeated=\"1024\"/>"
                     "<table:table-row><table:table-cell table:number-columns-repeated=\"2\" "
                     "office:value-type=\"string\"><text:p>twice</text:p></table:table-cell>"
                     "<table:table-cell table:number-columns-repeated=\"1000\"/>"
                     "</table:table-row>"
                     "<table:table-row-group><table:table-row><table:table-cell "
                     "office:value-type=\"string\"><office:annotation><text:p>a comment</text:p>"
                     "</office:annotation><text:p>A<text:s text:c=\"3\"/>B<text:tab/>C</text:p>"
                     "<text:p>second <text:span>line</text:span></text:p></table:table-cell>"
                     "<table:covered-table-cell/><table:table-cell office:value-type=\"float\" "
                     "office:value=\"0.1\"><text:p>0.10</text:p></table:table-cell>"
                     "<table:table-cell office:value-type=\"date\" "
                     "office:date-value=\"2026-12-17T10:00:00\"><text:p>17/12/26</text:p>"
                     "</table:table-cell></table:table-row></table:table-row-group>"
                     "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
                     "office:value-type=\"string\"><text:p>again</text:p></table:table-cell>"
                     "</table:table-row>"
                     "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
                     "table:number-columns-repeated=\"1024\"/></table:table-row>"));
    // Worked through the input: the cell repeated twice gives "twice|twice", and the 1000 empty
    // cells after it add nothing. text:s c=3 gives three spaces, text:tab gives a tab, and the two
    // paragraphs join with a newline. The annotation is dropped. The covered cell is an empty
    // cell. The float shows its office:value (0.1), not the displayed 0.10, and the date shows its
    // date part. The row inside the group counts as row 2, and the twice-repeated row gives rows 3
    // and 4.
    QCOMPARE(describe(kit::SheetReader::read(path)),
             QStringLiteral("1:twice|twice\n2:A   B\tC\nsecond line||0.1|2026-12-17\n3:again\n"
                            "4:again"));
}

void TestSheetReader::refusesWithAMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // the whole message, or "~" and a part of it

    // Pinned here so that every case expecting this message is compared against its exact wording.
    const QString invalid = kit::SheetReader::invalidExcelMessage();
    QCOMPARE(invalid, QStringLiteral("Invalid MS Excel File. Only versions 2.0, 3.0, 4.0, 5.0, "
                                     "7.0 and 8.0 are supported"));
    // Unrecognised content named .xls, or given any other name, gets the old-format message. The
    // .xlsx and .ods names below get a message that names the extension instead.
    QTest::newRow("text named .xls") << "text.xls" << invalid;
    QTest::newRow("text with another name") << "text.txt" << invalid;
    // The first 1100 bytes of a real version 8 workbook: the start looks right, but the rest is
    // gone.
    QTest::newRow("old-format file cut short") << "cut.xls" << invalid;
    // A compound document built with a stream named Other, not a workbook.
    QTest::newRow("compound document without a workbook") << "nobook.xls" << invalid;
    QTest::newRow("text named .xlsx") << "text.xlsx"
                                      << "~(.xlsx).\nIt is not a zip archive";
    QTest::newRow("text named .ods") << "text.ods"
                                     << "~(.ods).\nIt is not a zip archive";
    QTest::newRow("zip of something else named .xlsx") << "other.xlsx"
                                                       << "~(.xlsx)";
    QTest::newRow("workbook without its sheet") << "nosheet.xlsx"
                                                << "~It has no xl/worksheets/sheet1.xml.";
    QTest::newRow("xml not well formed") << "broken.xlsx"
                                         << "~is not well-formed XML";
    // Two nested entities, each repeating the one before ten times. The refusal names the document
    // type declaration itself, so the reader does not get as far as expanding anything.
    QTest::newRow("entities declared") << "entities.xlsx"
                                       << "~declares a document type";
    QTest::newRow("entity not declared") << "undeclared.xlsx"
                                         << "~(.xlsx)";
    // 65 × 1024 × 1024 bytes of spaces in the sheet part: one MB more than the 64 MB the message
    // names.
    QTest::newRow("part unpacking beyond the limit") << "bomb.xlsx"
                                                     << "~unpacks to more than 64 MB";
    // The cell points to shared text entry 3, and the archive has no shared text at all.
    QTest::newRow("shared text not there") << "shared.xlsx"
                                           << "~names a shared text";
    // IW is column 9 × 26 + 23 = 257, the first column past 256.
    QTest::newRow("cell beyond the last column") << "wide.xlsx"
                                                 << "~beyond column 256";
    // Row 1048577 is one past the last row, 1048576.
    QTest::newRow("cell below the last row") << "deep.xlsx"
                                             << "~below row 1048576";
    // 1000000 rows × 200 cells is 200 million cells, far above the 4194304 the message names.
    QTest::newRow("rows repeated to fill the memory") << "repeated.ods"
                                                      << "~more than 4194304 cells";
    QTest::newRow("damaged ods content") << "broken.ods"
                                         << "~(.ods).\nIts part content.xml";
}

void TestSheetReader::refusesWithAMessage()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // Built for every row of the table, though only the cut.xls case uses it.
    const QByteArray v8 = biff::workbook(8, vendorSheet());
    // Every name starting "text." gets the same comma-separated bytes, so only the name differs
    // between those cases.
    if (name.startsWith(u"text."))
        write(path, "Acme Ltd,Jo Smith\r\n");
    else if (name == u"cut.xls")
        write(path, v8.left(1100));
    else if (name == u"nobook.xls")
        write(path, biff::compoundDocument(QStringLiteral("Other"), QByteArray(4096, 'x')));
    else if (name == u"other.xlsx")
        sheetfiles::writeZip(path, {{QStringLiteral("readme.txt"), "hello"}});
    else if (name == u"nosheet.xlsx")
        sheetfiles::writeZip(path, {{QStringLiteral("xl/workbook.xml"), minimalWorkbook()}});
    else if (name == u"broken.xlsx")
        writeXlsxSheet(path, sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</is>"));
    else if (name == u"entities.xlsx")
        writeXlsxSheet(path, sheetXml("<row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row>",
                                      "<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">"
                                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"));
    else if (name == u"undeclared.xlsx")
        writeXlsxSheet(path, sheetXml("<row><c t=\"inlineStr\"><is><t>&x;</t></is></c></row>"));
    else if (name == u"bomb.xlsx")
        writeXlsxSheet(path, sheetXml(QByteArray(65 * 1024 * 1024, ' ')));
    else if (name == u"shared.xlsx")
        writeXlsxSheet(path, sheetXml("<row><c r=\"A1\" t=\"s\"><v>3</v></c></row>"));
    else if (name == u"wide.xlsx")
        writeXlsxSheet(path, sheetXml("<row><c r=\"IW1\" t=\"inlineStr\"><is><t>x</t></is></c>"
                                      "</row>"));
    else if (name == u"deep.xlsx")
        writeXlsxSheet(path, sheetXml("<row r=\"1048577\"><c t=\"inlineStr\"><is><t>x</t></is>"
                                      "</c></row>"));
    else if (name == u"repeated.ods")
        sheetfiles::writeOds(
            path, odsXml("<table:table-row table:number-rows-repeated=\"1000000\">"
                         "<table:table-cell table:number-columns-repeated=\"200\" "
                         "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
                         "</table:table-row>"));
    else if (name == u"broken.ods")
        sheetfiles::writeOds(path, QByteArray("<office:document-content><table:table>"));
    else
        QFAIL("no such case");

    // A refusal must be a SheetFailure. If the read returns instead, the test fails and reports
    // how many rows came back.
    try {
        const auto rows = kit::SheetReader::read(path);
        QFAIL(qPrintable(QStringLiteral("read %1 rows").arg(rows.size())));
    } catch (const kit::SheetFailure &failure) {
        // A message starting with "~" is matched as a part of the message, and any other message
        // is matched whole. The failing-reader test uses the same rule.
        if (message.startsWith(u'~'))
            QVERIFY2(failure.message().contains(message.mid(1)), qPrintable(failure.message()));
        else
            QCOMPARE(failure.message(), message);
    }
}

// What the workbook writer puts down reads back as what it is: text, an amount in the
// money format holding all four decimals, a whole-number count and a date (the
// spreadsheet's day number with a date format).
void TestSheetReader::writtenCellsKeepTheirTypes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("typed.xlsx");
    {
        // The writer is made in its own block and closed by hand, so the file is complete before
        // it is read back.
        kit::XlsxWriter out(path, QStringLiteral("Typed"));
        // Cells read back with the row one higher and the column unchanged: (0,0) here comes back
        // as "1,0". The text's &, < and > must come back as written.
        out.text(0, 0, QStringLiteral("Vendor \u00e9 & <Co>"), true);
        out.money(1, 1, Currency::fromRaw(1234567)); // 123.4567
        // The raw value is in ten-thousandths, so -5000 reads back as -0.5, with no trailing
        // zeros.
        out.money(2, 1, Currency::fromRaw(-5000));
        out.count(3, 2, 7);
        out.date(4, 3, QDate(2026, 12, 17));
        out.text(5, 0, QString()); // nothing is written for an empty text
        out.close();
    }
    QStringList cells;
    // readXlsxCells gives each cell's type, number format and stored value, which read does not
    // report.
    for (const kit::SheetCell &cell : kit::SheetReader::readXlsxCells(path))
        cells << QStringLiteral("%1,%2 %3 [%4] %5")
                     .arg(cell.row)
                     .arg(cell.column)
                     .arg(cell.type, cell.format, cell.value);
    const QString money = kit::XlsxWriter::moneyFormat();
    // Spreadsheet dates are day counts from 1899-12-30. The date cell must store this number and
    // carry the yyyy-mm-dd format.
    const int day = int(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 17)));
    // The empty text written at (5,0) has no entry here, so the list has four cells for five
    // writes.
    QCOMPARE(cells, (QStringList{"1,0 s [General] Vendor \u00e9 & <Co>",
                                 "2,1 n [" + money + "] 123.4567", "3,1 n [" + money + "] -0.5",
                                 "4,2 n [0] 7", QStringLiteral("5,3 n [yyyy-mm-dd] %1").arg(day)}));
}

void TestSheetReader::unwritableWorkbookLeavesNothing()
{
    QTemporaryDir dir;
    // The "missing" directory is never created, so the constructor and text() go through and the
    // failure only comes at close().
    const QString path = dir.filePath("missing/typed.xlsx");
    kit::XlsxWriter out(path, QStringLiteral("Typed"));
    out.text(0, 0, QStringLiteral("x"));
    // Failing at close must leave no partial file at the path.
    QVERIFY_THROWS_EXCEPTION(FileWriteFailure, out.close());
    QVERIFY(!QFile::exists(path));
}

namespace {

// The rows read from the version 8 file kept here, as a check that the reader still
// works after a file that brought its process down.
void checkReadsVendorSheet()
{
    // Field by field, so a difference names the row and field, unlike the describe text.
    const std::vector<kit::SheetRow> rows = kit::SheetReader::read(fixture(8));
    const std::vector<kit::SheetRow> expected = vendorSheetRead();
    QCOMPARE(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].number, expected[i].number);
        QCOMPARE(rows[i].cells, expected[i].cells);
    }
}

} // namespace

// A file that makes FreeXL write outside its buffers (under the sanitizers it aborts the
// process that reads it) is refused in the old format's words, and the next file reads.
// The file is the fuzz harness's input: its first byte chose the name it was given.
void TestSheetReader::hostileOldFormatFileIsRefusedAndReadingGoesOn()
{
    QFile input(
        QStringLiteral(TAVERMOSS_TEST_SOURCE "/fuzz/crashes/sheet/xls-text-conversion-underflow"));
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QByteArray bytes = input.readAll();
    // By the rule in the comment above, a first byte that is a multiple of 4 named the file .xls.
    // That byte belongs to the harness, not to the file.
    QCOMPARE(bytes.at(0) % 4, 0); // named .xls
    QTemporaryDir dir;
    // mid(1) drops the naming byte, so the bytes written are the file the harness read.
    const QString path = write(dir.filePath(QStringLiteral("hostile.xls")), bytes.mid(1));
    // The content passes as the old format, so the refusal comes from reading it, not from the
    // check of its kind.
    QCOMPARE(kit::SheetReader::formatOf(path), kit::SheetFormat::Xls);
    try {
        const auto rows = kit::SheetReader::read(path);
        QFAIL(qPrintable(QStringLiteral("read %1 rows").arg(rows.size())));
    } catch (const kit::SheetFailure &failure) {
        QCOMPARE(failure.message(), kit::SheetReader::invalidExcelMessage());
    }
    // The same test process must then read the kept version 8 file as usual.
    checkReadsVendorSheet();
}

void TestSheetReader::failingXlsReaderIsARefusal_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("message");
    const QString invalid = kit::SheetReader::invalidExcelMessage();
    // $$ is the script's own process id, so the reader dies by its own signal after writing only a
    // sheet header.
    QTest::newRow("crashes") << QByteArray("printf 'sheet 1 1\\n'; kill -SEGV $$") << invalid;
    QTest::newRow("killed") << QByteArray("kill -KILL $$") << invalid;
    QTest::newRow("hangs") << QByteArray("printf 'sheet 1 1\\n'; exec sleep 60") << invalid;
    // The script closes its output at once and then stays alive. End of output alone must not end
    // the wait, and the time limit must still stop it.
    QTest::newRow("hangs with its output closed")
        << QByteArray("exec >&-; exec sleep 60") << invalid;
    // The output is complete, but the exit status is 3, and a non-zero exit is refused even with a
    // whole sheet written.
    QTest::newRow("fails after writing the sheet")
        << QByteArray("printf 'sheet 1 1\\nt 0 0 1\\nxend\\n'; exit 3") << invalid;
    // The cell announces 9 bytes, but only "ab" follows before the output ends.
    QTest::newRow("output cut short") << QByteArray("printf 'sheet 2 2\\nt 0 0 9\\nab'") << invalid;
    QTest::newRow("output not the reader's") << QByteArray("echo hello") << invalid;
    QTest::newRow("nothing written") << QByteArray("exit 0") << invalid;
    QTest::newRow("cell outside the sheet it claims")
        << QByteArray("printf 'sheet 1 1\\nt 3 0 1\\nxend\\n'") << invalid;
    // A number cell that announces 4 bytes, where the case name requires eight.
    QTest::newRow("number not eight bytes")
        << QByteArray("printf 'sheet 1 1\\nd 0 0 4\\n4029end\\n'") << invalid;
    QTest::newRow("output after its end")
        << QByteArray("printf 'sheet 1 1\\nend\\nt 0 0 1\\nx'") << invalid;
    // The only case that gets its own message, not the old-format one. The sheet's size alone is
    // enough to refuse it.
    QTest::newRow("more rows than a sheet has") << QByteArray("printf 'sheet 1048577 1\\n'; exit 1")
                                                << QStringLiteral("~has more than 1048576 rows.");
    // The reader is held to a memory limit, except under the sanitizers, whose own
    // reservations rule one out; within it, what the reader writes is read.
    const bool sanitized = TAVERMOSS_ADDRESS_SANITIZER;
    // The text cell at row index 4 holds the script's own ulimit -v value, and ${#limit} gives its
    // length in bytes. Without the sanitizers this is 524288 kilobytes. The read comes back as row
    // 5 with that text and 12.5.
    QTest::newRow("held to its memory")
        << QByteArray("limit=$(ulimit -v); "
                      "printf 'sheet 9 9\\nt 4 0 %d\\n%sd 4 1 16\\n4029000000000000end\\n' "
                      "${#limit} \"$limit\"")
        << (sanitized ? QStringLiteral("=unlimited 12.5") : QStringLiteral("=524288 12.5"));
}

// Whatever becomes of the reader process, the file is refused as one FreeXL refuses and
// this process goes on: a hung reader is stopped at its time limit.
void TestSheetReader::failingXlsReaderIsARefusal()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString reader =
        write(dir.filePath(QStringLiteral("reader")), "#!/bin/sh\n" + script + "\n");
    // Owner read and execute only, so the script runs directly through its #!/bin/sh line.
    QVERIFY(QFile::setPermissions(reader, QFile::ReadOwner | QFile::ExeOwner));
    // A real version 8 workbook, so only the reader's behaviour differs between cases.
    const QString path =
        write(dir.filePath(QStringLiteral("vendors.xls")), biff::workbook(8, vendorSheet()));
    {
        // The second argument is the time limit the hanging scripts run into, while their sleeps
        // last 60 seconds.
        kit::SheetReader::setXlsReaderForTests(reader, 1500);
        // The destructor puts back the normal reader even when a failed QCOMPARE returns early
        // from this block or an exception leaves it. Without this, later tests would run the
        // script.
        struct Restore {
            ~Restore() { kit::SheetReader::setXlsReaderForTests(QString()); }
        } restore;
        QElapsedTimer clock;
        clock.start();
        try {
            const auto rows = kit::SheetReader::read(path);
            QVERIFY2(message.startsWith(u'='),
                     qPrintable(QStringLiteral("read %1 rows").arg(rows.size())));
            // Only the "=" case reaches here. Row index 4 in the script's output reads back as row
            // number 5.
            QCOMPARE(rows.size(), size_t(1));
            QCOMPARE(rows[0].number, 5);
            // mid(1) drops the "=" and the space splits the two expected cells, for example
            // "524288" and "12.5".
            QCOMPARE(rows[0].cells, message.mid(1).split(u' '));
        } catch (const kit::SheetFailure &failure) {
            if (message.startsWith(u'~'))
                QVERIFY2(failure.message().contains(message.mid(1)), qPrintable(failure.message()));
            else
                QCOMPARE(failure.message(), message);
        }
        // Measured around the whole read, so every hang case must end well before the scripts'
        // 60-second sleep.
        QVERIFY2(clock.elapsed() < 15000, "the reader was not stopped at its time limit");
    }
    // After each script, whatever it did, this process must still read the kept file normally.
    checkReadsVendorSheet();
}

QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
