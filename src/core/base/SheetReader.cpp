/*
 * Reads the first sheet of a spreadsheet file into rows of cell texts, telling the format by the
 * file's first bytes and its contents rather than by its name. Zipped workbooks are parsed here:
 * xlsx parts go through XmlPart, which refuses document type declarations and undeclared entities,
 * and ods content is read row by row with its repeat counts expanded. Old-format files are handed
 * to a separate reader program that runs under a time limit and an address-space limit, and
 * XlsOutput checks that program's line-based output as it streams in. The sheet readers all end in
 * SheetBuilder, which enforces the row, column and total cell limits, and their failures reach the
 * caller as SheetFailure.
 */
#include "SheetReader.h"

#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sys/resource.h>

#ifndef TAVERMOSS_BUILT_XLS_READER
// An empty default leaves xlsReaderProgram with only the program beside the application.
#define TAVERMOSS_BUILT_XLS_READER ""
#endif
#if defined(__SANITIZE_ADDRESS__)
// Set when the build uses the address sanitizer, so that readXls leaves out the address-space
// limit.
#define TAVERMOSS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVERMOSS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TAVERMOSS_ADDRESS_SANITIZER
#define TAVERMOSS_ADDRESS_SANITIZER 0
#endif

namespace kit {

namespace {

// Cells a sheet may hold in all: a row repeated down a whole sheet in a small file
// would otherwise fill the memory.
constexpr qint64 MaxCells = 4 * 1024 * 1024;

// Gives the shortest text that reads back as the same double, so 0.1 stays "0.1" and 3.0 becomes
// "3". Infinities and NaN give an empty text, which SheetBuilder::set then drops.
QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Collects the cells of a sheet by row and column, within the reader's limits.
class SheetBuilder {
public:
    void set(qint64 row, qint64 column, const QString &text)
    {
        // Empty texts are never stored, so they neither count against MaxCells nor create a row.
        if (text.isEmpty())
            return;
        if (row < 1 || row > SheetReader::MaxRows)
            throw Failure(QStringLiteral("It has cells below row %1, the last a sheet may have.")
                              .arg(SheetReader::MaxRows));
        if (column < 0 || column >= SheetReader::MaxColumns)
            throw Failure(
                QStringLiteral("It has cells beyond column %1.").arg(SheetReader::MaxColumns));
        // Counted once per call, so a cell set twice counts twice.
        if (++FCells > MaxCells)
            throw Failure(QStringLiteral("It has more than %1 cells.").arg(MaxCells));
        // Rows are kept in a map keyed by number, so rows() yields them in ascending order and
        // rows without text are absent; each row's list is padded with empty texts up to the
        // column.
        QStringList &cells = FRows[row];
        while (cells.size() <= column)
            cells << QString();
        cells[column] = text;
    }

    std::vector<SheetRow> rows() const
    {
        std::vector<SheetRow> result;
        result.reserve(FRows.size());
        for (const auto &[number, cells] : FRows)
            result.push_back(SheetRow{number, cells});
        return result;
    }

private:
    std::map<qint64, QStringList> FRows;
    qint64 FCells = 0;
};

// An XML part of a zipped workbook, read with the checks every part gets: well
// formed, and no document type declaration (so no entities of its own).
class XmlPart {
public:
    XmlPart(const QByteArray &data, const QString &name) : FXml(data), FName(name) {}

    // The next start or end of an element, or characters; false at the end.
    bool next()
    {
        // Other token kinds, such as comments, processing instructions and the document start, are
        // passed over.
        while (!FXml.atEnd()) {
            switch (FXml.readNext()) {
            case QXmlStreamReader::DTD:
                throw Failure(
                    QStringLiteral("Its part %1 declares a document type, which a spreadsheet "
                                   "never does.")
                        .arg(FName));
            case QXmlStreamReader::EntityReference:
                throw Failure(QStringLiteral("Its part %1 refers to an entity that is not "
                                             "declared.")
                                  .arg(FName));
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::Characters:
                return true;
            // fail() throws, so Invalid never falls through into the default branch.
            case QXmlStreamReader::Invalid:
                fail();
            default:
                break;
            }
        }
        // The reader can stop at its end with an error, as with a truncated part; that is reported
        // rather than taken as a normal end.
        if (FXml.hasError())
            fail();
        return false;
    }

    bool isStart(QStringView name) const { return FXml.isStartElement() && FXml.name() == name; }
    bool isEnd(QStringView name) const { return FXml.isEndElement() && FXml.name() == name; }
    QString attribute(QStringView name) const
    {
        // Attributes are matched by local name: the prefixes a writer picks vary.
        for (const QXmlStreamAttribute &attribute : FXml.attributes())
            if (attribute.name() == name)
                return attribute.value().toString();
        return QString();
    }
    QStringView text() const { return FXml.text(); }
    QXmlStreamReader &xml() { return FXml; }

    // The text inside the current element up to its end, without the runs named in skip.
    QString textUntilEnd(QStringView element, QStringView skip = {})
    {
        QString text;
        // Counts nested skip elements, so characters are kept only at depth zero, and the
        // element's own end is honoured only outside any skipped run.
        int skipping = 0;
        while (next()) {
            if (isEnd(element) && skipping == 0)
                break;
            if (!skip.isEmpty() && isStart(skip))
                ++skipping;
            else if (!skip.isEmpty() && isEnd(skip))
                --skipping;
            else if (FXml.isCharacters() && skipping == 0)
                text += FXml.text();
        }
        return text;
    }

    [[noreturn]] void fail() const
    {
        throw Failure(QStringLiteral("Its part %1 is not well-formed XML (line %2: %3).")
                          .arg(FName)
                          .arg(FXml.lineNumber())
                          .arg(FXml.errorString()));
    }

private:
    QXmlStreamReader FXml;
    QString FName;
};

// The zero-based column of a cell reference such as "AB12"; -1 when it has none.
qint64 columnOf(QStringView reference)
{
    // Letters are read as base 26 with A as 1: "AB12" gives 1, then 1*26+2 = 28, and the result is
    // 27. A reference with no leading letter, such as "12", gives -1, and so does a letter outside
    // A to Z.
    qint64 column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t letter = reference[i].toUpper().unicode();
        if (letter < u'A' || letter > u'Z')
            return -1;
        column = column * 26 + (letter - u'A' + 1);
        // Returns early so a long run of letters cannot overflow; the value is still past the
        // limit, and set() rejects it.
        if (column > SheetReader::MaxColumns * 1024)
            return column; // far beyond the limit; the builder says so
    }
    return i == 0 ? -1 : column - 1;
}

qint64 rowOf(QStringView reference)
{
    // Skips the letters and reads the rest as the row, so "AB12" gives 12; no digits, or anything
    // after them, gives -1.
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter())
        ++i;
    bool ok = false;
    const qint64 row = reference.mid(i).toLongLong(&ok);
    return ok ? row : -1;
}

// A workbook part's path from a relationship's target, which is relative to xl/.
QString partPath(const QString &target)
{
    // A leading slash means the target is already relative to the archive root.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString path = QStringLiteral("xl/") + target;
    // Targets such as "../xl/worksheets/sheet1.xml" are folded to a plain member name.
    QStringList parts;
    // For "../xl/worksheets/sheet1.xml" the path is "xl/../xl/worksheets/sheet1.xml"; the ".."
    // removes the first "xl", leaving "xl/worksheets/sheet1.xml". A ".." at the top is dropped, so
    // the result never climbs above the archive root.
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts << part;
        }
    }
    return parts.join(u'/');
}

QStringList sharedStrings(ZipArchive &zip, const QString &member)
{
    QStringList strings;
    // A workbook without shared texts gives an empty list, and any cell of type s then fails the
    // index check in xlsxCells.
    if (member.isEmpty() || !zip.contains(member))
        return strings;
    XmlPart xml(zip.read(member), member);
    // Each si entry becomes one text with its runs joined, in order, so a text's place in the list
    // is the index that cells refer to.
    while (xml.next())
        if (xml.isStart(u"si"))
            strings << xml.textUntilEnd(u"si", u"rPh");
    return strings;
}

// Where a workbook keeps its first sheet and its shared texts and styles.
struct XlsxParts {
    QString sheet;
    QString strings;
    QString styles;
};

// Calls visit(row, column, type, text, style) for every cell of the first sheet, the
// text being the cell's value with shared texts looked up.
void xlsxCells(
    ZipArchive &zip,
    const std::function<void(qint64, qint64, const QString &, const QString &, int)> &visit)
{
    // The first sheet named in the workbook, and the parts its relationships point at.
    QString firstSheetId;
    {
        XmlPart workbook(zip.read(QStringLiteral("xl/workbook.xml")),
                         QStringLiteral("xl/workbook.xml"));
        // Only the first sheet element is taken. Its id attribute is matched by local name,
        // whatever prefix the workbook uses.
        while (firstSheetId.isEmpty() && workbook.next())
            if (workbook.isStart(u"sheet"))
                firstSheetId = workbook.attribute(u"id");
    }
    if (firstSheetId.isEmpty())
        throw Failure(QStringLiteral("Its workbook has no sheet."));
    QString sheetPath;
    QString stringsPath;
    const QString relsName = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (zip.contains(relsName)) {
        XmlPart rels(zip.read(relsName), relsName);
        // The relationship whose Id matches the sheet gives the sheet part; any relationship whose
        // Type ends in /sharedStrings gives the shared texts.
        while (rels.next()) {
            if (!rels.isStart(u"Relationship"))
                continue;
            const QString type = rels.attribute(u"Type");
            if (rels.attribute(u"Id") == firstSheetId)
                sheetPath = partPath(rels.attribute(u"Target"));
            else if (type.endsWith(QStringLiteral("/sharedStrings")))
                stringsPath = partPath(rels.attribute(u"Target"));
        }
    }
    // Without relationships, or without a match, the usual part names are tried.
    if (sheetPath.isEmpty())
        sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    if (stringsPath.isEmpty())
        stringsPath = QStringLiteral("xl/sharedStrings.xml");
    const QStringList strings = sharedStrings(zip, stringsPath);

    XmlPart sheet(zip.read(sheetPath), sheetPath);
    // Rows and cells without a reference take the number after the previous one, which is why row
    // starts at 0 and column at -1.
    qint64 row = 0;
    qint64 column = -1;
    while (sheet.next()) {
        if (sheet.isStart(u"row")) {
            const QString r = sheet.attribute(u"r");
            bool ok = false;
            const qint64 number = r.toLongLong(&ok);
            row = ok ? number : row + 1;
            column = -1;
        } else if (sheet.isStart(u"c")) {
            const QString reference = sheet.attribute(u"r");
            const qint64 at = columnOf(reference);
            // A cell reference sets both the column and the row; a cell without one follows the
            // previous cell of its row.
            column = at >= 0 ? at : column + 1;
            if (at >= 0 && rowOf(reference) > 0)
                row = rowOf(reference);
            const QString type = sheet.attribute(u"t");
            // A missing or non-numeric style reads as 0.
            const int style = sheet.attribute(u"s").toInt();
            QString value;
            QString inlineText;
            // Reads the cell's children up to its end, keeping the v value and the inline text.
            while (sheet.next() && !sheet.isEnd(u"c")) {
                if (sheet.isStart(u"v"))
                    value = sheet.textUntilEnd(u"v");
                else if (sheet.isStart(u"is"))
                    inlineText = sheet.textUntilEnd(u"is", u"rPh");
            }
            // A shared-text index that does not parse or lies outside the list fails the whole
            // read.
            if (type == u"s") {
                bool ok = false;
                const qint64 index = value.toLongLong(&ok);
                if (!ok || index < 0 || index >= strings.size())
                    throw Failure(QStringLiteral("Its cell %1 names a shared text that is not "
                                                 "there.")
                                      .arg(reference));
                value = strings[index];
            } else if (type == u"inlineStr") {
                value = inlineText;
            }
            // The type is passed on as written; for types not handled here, the value is the raw v
            // text.
            visit(row, column, type, value, style);
        }
    }
}

std::vector<SheetRow> xlsxSheet(ZipArchive &zip)
{
    SheetBuilder builder;
    xlsxCells(
        zip, [&builder](qint64 row, qint64 column, const QString &type, const QString &value, int) {
            QString text;
            // Booleans become TRUE or FALSE. Untyped and n cells go through numberText, so "1.50"
            // reads "1.5", and a number that does not parse keeps its raw text.
            if (type == u"b") {
                text = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type.isEmpty() || type == u"n") {
                bool ok = false;
                const double number = value.toDouble(&ok);
                text = ok ? numberText(number) : value;
            } else {
                text = value;
            }
            builder.set(row, column, text);
        });
    return builder.rows();
}

// The number format of each cell style: the workbook's own formats by id, and the
// built-in ones a cell may name without defining them.
QStringList styleFormats(ZipArchive &zip)
{
    const QString name = QStringLiteral("xl/styles.xml");
    QStringList formats;
    if (!zip.contains(name))
        return formats;
    // Built-in format ids that a cell may use without a numFmt entry; an id neither listed here
    // nor defined maps to an empty format.
    QHash<int, QString> byId{{0, QStringLiteral("General")},  {1, QStringLiteral("0")},
                             {2, QStringLiteral("0.00")},     {3, QStringLiteral("#,##0")},
                             {4, QStringLiteral("#,##0.00")}, {14, QStringLiteral("mm-dd-yy")}};
    XmlPart xml(zip.read(name), name);
    bool inCellStyles = false;
    while (xml.next()) {
        // numFmt entries add to or replace the built-ins by id. Only xf entries inside cellXfs
        // make up the list, so a cell's style index s picks the entry at that place.
        if (xml.isStart(u"numFmt"))
            byId.insert(xml.attribute(u"numFmtId").toInt(), xml.attribute(u"formatCode"));
        else if (xml.isStart(u"cellXfs"))
            inCellStyles = true;
        else if (xml.isEnd(u"cellXfs"))
            inCellStyles = false;
        else if (inCellStyles && xml.isStart(u"xf"))
            formats << byId.value(xml.attribute(u"numFmtId").toInt());
    }
    return formats;
}

// The text a cell of an OpenDocument sheet shows: its paragraphs, one to a line, with
// the spaces, tabs and line breaks written as elements restored.
QString odsCellText(XmlPart &xml)
{
    // Called just after a cell's start. depth counts the cell's open descendants, so the first end
    // element at depth zero is the cell's own end, where reading stops.
    QString text;
    int paragraphs = 0;
    int depth = 0;
    while (xml.next()) {
        if (xml.xml().isEndElement()) {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        if (xml.xml().isCharacters()) {
            text += xml.text();
            continue;
        }
        const QStringView name = xml.xml().name();
        if (name == u"annotation") {
            // A comment on the cell is not its content.
            xml.xml().skipCurrentElement();
            continue;
        }
        ++depth;
        if (name == u"p" || name == u"h") {
            // A newline goes between paragraphs, never before the first one.
            if (paragraphs++ > 0)
                text += u'\n';
        } else if (name == u"s") {
            // The c attribute repeats the space: a missing or zero count gives one space, and the
            // count is capped at 1024.
            const int count = std::clamp(xml.attribute(u"c").toInt(), 1, 1024);
            text += QString(count, u' ');
        } else if (name == u"tab") {
            text += u'\t';
        } else if (name == u"line-break") {
            text += u'\n';
        }
        if (text.size() > 1024 * 1024)
            throw Failure(QStringLiteral("It has a cell longer than a million characters."));
    }
    return text;
}

std::vector<SheetRow> odsSheet(ZipArchive &zip)
{
    const QString name = QStringLiteral("content.xml");
    XmlPart xml(zip.read(name), name);
    // Skips ahead to the first table; only that table is read.
    while (xml.next() && !xml.isStart(u"table")) {
    }
    if (!xml.isStart(u"table"))
        throw Failure(QStringLiteral("It has no sheet."));
    SheetBuilder builder;
    qint64 row = 0;
    // Counts open table elements, nested ones included, so the loop stops at the end of the first
    // table and not at the end of a table nested in it.
    int tables = 1;
    while (xml.next()) {
        if (xml.isStart(u"table")) {
            ++tables;
        } else if (xml.isEnd(u"table")) {
            if (--tables == 0)
                break;
        } else if (xml.isStart(u"table-row")) {
            // A missing or zero repeat counts as one row.
            const qint64 rowRepeat =
                std::max<qint64>(1, xml.attribute(u"number-rows-repeated").toLongLong());
            std::map<qint64, QString> cells;
            qint64 column = 0;
            while (xml.next() && !xml.isEnd(u"table-row")) {
                if (!xml.isStart(u"table-cell") && !xml.isStart(u"covered-table-cell"))
                    continue;
                // The column repeat is clamped so a huge count cannot overflow column; a missing
                // one counts as one.
                const qint64 repeat =
                    std::clamp<qint64>(xml.attribute(u"number-columns-repeated").toLongLong(), 1,
                                       SheetReader::MaxColumns * 1024);
                const QString type = xml.attribute(u"value-type");
                QString text;
                // For typed cells the value comes from attributes, and odsCellText is still called
                // to read past the cell's content.
                if (type == u"float" || type == u"percentage" || type == u"currency") {
                    bool ok = false;
                    const double number = xml.attribute(u"value").toDouble(&ok);
                    text = ok ? numberText(number) : QString();
                    odsCellText(xml);
                } else if (type == u"date") {
                    // Keeps the first ten characters: the date without any time part.
                    text = xml.attribute(u"date-value").left(10);
                    odsCellText(xml);
                } else if (type == u"boolean") {
                    text = xml.attribute(u"boolean-value") == u"true" ? QStringLiteral("TRUE")
                                                                      : QStringLiteral("FALSE");
                    odsCellText(xml);
                } else {
                    text = odsCellText(xml);
                }
                // Empty cells only advance the column, so an empty cell repeated to the sheet's
                // edge never reaches the column limit; a cell with text is checked against the
                // limit before it is expanded.
                if (!text.isEmpty()) {
                    if (column + repeat > SheetReader::MaxColumns)
                        throw Failure(QStringLiteral("It has cells beyond column %1.")
                                          .arg(SheetReader::MaxColumns));
                    for (qint64 i = 0; i < repeat; ++i)
                        cells[column + i] = text;
                }
                column += repeat;
            }
            // A row with no text still moves the row number on by its repeat count, so blank
            // repeated rows cost nothing; a row with text is copied rowRepeat times, each copy
            // through the builder's limits.
            if (cells.empty()) {
                row += rowRepeat;
                continue;
            }
            for (qint64 i = 0; i < rowRepeat; ++i) {
                ++row;
                for (const auto &[at, text] : cells)
                    builder.set(row, at, text);
            }
        }
    }
    return builder.rows();
}

// How long the reader of an old-format file may take, and the address space it may use:
// enough for any vendor list, and the end of a file that makes FreeXL loop or size its
// cell table from the dimensions it claims.
constexpr int XlsTimeLimitMs = 20000;
constexpr rlim_t XlsMemoryLimit = rlim_t(512) * 1024 * 1024;

struct XlsReaderSetting {
    QString program;
    int timeLimitMs = XlsTimeLimitMs;
};

// One setting shared by every read; setXlsReaderForTests changes it.
XlsReaderSetting &xlsReader()
{
    static XlsReaderSetting setting;
    return setting;
}

// The cells as tavermoss-xls writes them (see src/app/tools/tavermossxls.cpp), taken in
// as they come. Anything not written that way is a reader gone wrong, and the file is
// refused as one FreeXL refuses.
class XlsOutput {
public:
    // False when what has come is not the reader's output.
    bool add(const QByteArray &more)
    {
        // Lines are taken only once complete. A cell line's value of length bytes follows its
        // newline and is waited for until all of it has arrived; the bytes used up are dropped
        // from FPending at the end.
        FPending += more;
        qsizetype used = 0;
        bool ok = true;
        while (ok) {
            const qsizetype lineEnd = FPending.indexOf('\n', used);
            if (lineEnd < 0) {
                // A line the reader writes is short; one this long never ends.
                ok = FPending.size() - used <= 64;
                break;
            }
            const QList<QByteArray> fields = FPending.mid(used, lineEnd - used).split(' ');
            // Nothing may follow the end line.
            if (FComplete) {
                ok = false;
            } else if (!FStarted) {
                // The first line must be "sheet" followed by the row and column counts, and those
                // counts bound every cell that follows.
                ok = fields.size() == 3 && fields[0] == "sheet" && number(fields[1], FRows) &&
                     number(fields[2], FColumns);
                FStarted = true;
                used = lineEnd + 1;
            } else if (fields.size() == 1 && fields[0] == "end") {
                FComplete = true;
                used = lineEnd + 1;
            } else {
                qint64 row = 0;
                qint64 column = 0;
                qint64 length = 0;
                // A cell line holds a one-letter kind, the row, the column and the value's length,
                // with row and column below the declared counts.
                ok = fields.size() == 4 && fields[0].size() == 1 && number(fields[1], row) &&
                     number(fields[2], column) && number(fields[3], length) && row < FRows &&
                     column < FColumns;
                // A malformed line stops with ok false. A good line whose value has not fully
                // arrived is left pending for the next call.
                if (!ok || FPending.size() - (lineEnd + 1) < length)
                    break;
                ok = addCell(fields[0][0], row, column, FPending.mid(lineEnd + 1, length));
                used = lineEnd + 1 + length;
            }
        }
        FPending.remove(0, used);
        return ok;
    }

    bool hasTooManyRows() const { return FRows > SheetReader::MaxRows; }
    bool isComplete() const { return FComplete && FPending.isEmpty(); }
    std::vector<SheetRow> rows() const { return FBuilder.rows(); }

private:
    static bool number(const QByteArray &text, qint64 &value)
    {
        bool ok = false;
        value = text.toLongLong(&ok);
        // Accepts only plain non-negative decimals: "+5", "05" and "-1" are refused, since the
        // text must equal the number printed back.
        return ok && value >= 0 && !text.startsWith('+') && text == QByteArray::number(value);
    }

    // Kind i holds a decimal integer, d the 16 hex digits of a double's bit pattern and t UTF-8
    // text; any other kind, or a value that does not parse, refuses the output.
    bool addCell(char kind, qint64 row, qint64 column, const QByteArray &value)
    {
        QString text;
        bool ok = true;
        if (kind == 'i') {
            const int whole = value.toInt(&ok);
            text = QString::number(whole);
        } else if (kind == 'd') {
            const quint64 bits = value.toULongLong(&ok, 16);
            ok = ok && value.size() == 16;
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            text = numberText(number);
        } else if (kind == 't') {
            text = QString::fromUtf8(value);
        } else {
            ok = false;
        }
        if (!ok)
            return false;
        // The reader already keeps to the columns; its cells still go through the same
        // limits as any sheet's.
        try {
            // The reader's rows are zero-based and the builder's one-based. A builder failure is
            // thrown again as SheetFailure with the same message.
            FBuilder.set(row + 1, column, text);
        } catch (const Failure &e) {
            throw SheetFailure(e.message());
        }
        return true;
    }

    QByteArray FPending;
    SheetBuilder FBuilder;
    qint64 FRows = 0;
    qint64 FColumns = 0;
    bool FStarted = false;
    bool FComplete = false;
};

QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

} // namespace

QString SheetReader::invalidExcelMessage()
{
    return QStringLiteral("Invalid MS Excel File. Only versions 2.0, 3.0, 4.0, 5.0, 7.0 and 8.0 "
                          "are supported");
}

// Only the first eight bytes decide the old format: a match with the compound-file signature or an
// early-version record gives Xls. Otherwise only a zip holding xl/workbook.xml (Xlsx), or
// content.xml with an ods mimetype or no mimetype at all (Ods), is recognised; a zip that fails to
// open reads as Unknown.
SheetFormat SheetReader::formatOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SheetFormat::Unknown;
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        return SheetFormat::Xls;
    // Versions 2 to 4 wrote their records straight to the file, starting with the
    // beginning-of-file record of their version.
    if (head.size() >= 4 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04) &&
        head[0] == 0x09 && head[3] == 0x00)
        return SheetFormat::Xls;
    if (!ZipArchive::looksLikeZip(head))
        return SheetFormat::Unknown;
    try {
        ZipArchive zip(path);
        if (zip.contains(QStringLiteral("xl/workbook.xml")))
            return SheetFormat::Xlsx;
        if (zip.contains(QStringLiteral("content.xml")) &&
            (!zip.contains(QStringLiteral("mimetype")) ||
             zip.read(QStringLiteral("mimetype")).trimmed() ==
                 "application/vnd.oasis.opendocument.spreadsheet"))
            return SheetFormat::Ods;
    } catch (const Failure &) {
    }
    return SheetFormat::Unknown;
}

std::vector<SheetRow> SheetReader::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw SheetFailure(QStringLiteral("%1 cannot be opened: there is no such file.").arg(path));
    // The size is checked before the format, so an oversized file is never opened.
    if (info.size() > MaxFileSize)
        throw SheetFailure(QStringLiteral("%1 is larger than %2 MB, more than a vendor list "
                                          "can be.")
                               .arg(path)
                               .arg(MaxFileSize / (1024 * 1024)));
    switch (formatOf(path)) {
    case SheetFormat::Xls:
        return readXls(path);
    case SheetFormat::Xlsx:
        return readXlsx(path);
    case SheetFormat::Ods:
        return readOds(path);
    case SheetFormat::Unknown:
        break;
    }
    // A file named as one of the zipped kinds is said to be a damaged one of them.
    const QString suffix = suffixOf(path);
    if (suffix == u"xlsx")
        throw SheetFailure(QStringLiteral("%1 is not a readable Excel workbook (.xlsx).\nIt is "
                                          "not a zip archive holding a workbook.")
                               .arg(path));
    if (suffix == u"ods")
        throw SheetFailure(QStringLiteral("%1 is not a readable OpenDocument spreadsheet (.ods)."
                                          "\nIt is not a zip archive holding a spreadsheet.")
                               .arg(path));
    throw SheetFailure(invalidExcelMessage());
}

QString SheetReader::xlsReaderProgram()
{
    // A program set by setXlsReaderForTests wins. Otherwise the reader beside the application is
    // used, found through /proc/self/exe when there is no application object.
    if (!xlsReader().program.isEmpty())
        return xlsReader().program;
    const QString beside =
        QCoreApplication::instance() != nullptr
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    const QString installed = beside + QStringLiteral("/tavermoss-xls");
    // Empty in a build made for installing: an installed program never runs a file of the
    // tree it was built from.
    const QString built = QStringLiteral(TAVERMOSS_BUILT_XLS_READER);
    // The path built into the tree is used only when the installed reader cannot be run and such a
    // path was built in.
    if (!QFileInfo(installed).isExecutable() && !built.isEmpty())
        return built;
    return installed;
}

void SheetReader::setXlsReaderForTests(const QString &program, int timeLimitMs)
{
    xlsReader().program = program;
    // A non-positive limit restores the default.
    xlsReader().timeLimitMs = timeLimitMs > 0 ? timeLimitMs : XlsTimeLimitMs;
}

std::vector<SheetRow> SheetReader::readXls(const QString &path)
{
    QProcess reader;
    reader.setProgram(xlsReaderProgram());
    // The reader gets the file and the row and column limits, which it keeps to.
    reader.setArguments({path, QString::number(MaxRows), QString::number(MaxColumns)});
    // With no input and its error output discarded, only standard output carries data.
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before the program starts. The address-space limit caps what a file
    // claiming vast dimensions can make the reader allocate.
    reader.setChildProcessModifier([] {
#if !TAVERMOSS_ADDRESS_SANITIZER
        // The sanitizer reserves terabytes of address space for itself, so the limit is
        // left to builds without it.
        const rlimit limit{XlsMemoryLimit, XlsMemoryLimit};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
    });
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(xlsReader().timeLimitMs))
        throw SheetFailure(
            QStringLiteral("The reader of Excel files, %1, cannot be started: it is not there "
                           "or cannot be run. Reinstall Tavermoss.")
                .arg(reader.program()));
    // Whatever ends the reading early, the reader does not outlive it.
    struct Stopper {
        QProcess &process;
        // Kills and reaps a reader that is still running on any exit from readXls, throws
        // included.
        ~Stopper()
        {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(-1);
            }
        }
    } stopper{reader};

    XlsOutput output;
    QDeadlineTimer deadline(xlsReader().timeLimitMs);
    qint64 received = 0;
    while (true) {
        // The state is read before the output, so on the pass where the reader has ended, the read
        // still takes everything it wrote.
        const bool finished = reader.state() == QProcess::NotRunning;
        const QByteArray more = reader.readAllStandardOutput();
        received += more.size();
        // Output beyond MaxFileSize ends the read, bounding what the reader can make this process
        // hold.
        if (received > MaxFileSize)
            throw SheetFailure(QStringLiteral("%1 is larger than %2 MB, more than a vendor list "
                                              "can be.")
                                   .arg(path)
                                   .arg(MaxFileSize / (1024 * 1024)));
        if (!output.add(more))
            throw SheetFailure(invalidExcelMessage());
        if (output.hasTooManyRows())
            throw SheetFailure(QStringLiteral("%1 has more than %2 rows.").arg(path).arg(MaxRows));
        if (finished)
            break;
        if (deadline.hasExpired())
            throw SheetFailure(invalidExcelMessage());
        // A reader that has closed its output but goes on is waited for to the limit.
        const int remaining = int(std::max<qint64>(deadline.remainingTime(), 1));
        // When no data comes but the reader still runs, as after it has closed its output, the
        // wait for it to finish uses what is left of the deadline; the next pass checks the
        // deadline again.
        if (!reader.waitForReadyRead(remaining) && reader.state() != QProcess::NotRunning)
            reader.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
    // Success needs a normal exit with code 0, and output ending with its end line and nothing
    // after it.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0 ||
        !output.isComplete())
        throw SheetFailure(invalidExcelMessage());
    return output.rows();
}

// Runs a complete output through the same checks as readXls, with no process involved.
std::vector<SheetRow> SheetReader::rowsOfXlsOutput(const QByteArray &output)
{
    XlsOutput parsed;
    if (!parsed.add(output) || parsed.hasTooManyRows() || !parsed.isComplete())
        throw SheetFailure(invalidExcelMessage());
    return parsed.rows();
}

std::vector<SheetRow> SheetReader::readXlsx(const QString &path)
{
    try {
        ZipArchive zip(path);
        return xlsxSheet(zip);
    } catch (const Failure &e) {
        throw SheetFailure(QStringLiteral("%1 is not a readable Excel workbook (.xlsx).\n%2")
                               .arg(path, e.message()));
    }
}

// Unlike readXlsx, the cells pass no builder limits. Each keeps its raw value, its type (n when
// untyped) and the number format of its style.
std::vector<SheetCell> SheetReader::readXlsxCells(const QString &path)
{
    try {
        ZipArchive zip(path);
        const QStringList formats = styleFormats(zip);
        std::vector<SheetCell> cells;
        xlsxCells(zip, [&](qint64 row, qint64 column, const QString &type, const QString &value,
                           int style) {
            SheetCell cell;
            cell.row = row;
            cell.column = column;
            cell.type = type.isEmpty() ? QStringLiteral("n") : type;
            cell.value = value;
            // A style index beyond the style list gets an empty format.
            cell.format = style >= 0 && style < formats.size() ? formats[style] : QString();
            cells.push_back(cell);
        });
        return cells;
    } catch (const Failure &e) {
        throw SheetFailure(QStringLiteral("%1 is not a readable Excel workbook (.xlsx).\n%2")
                               .arg(path, e.message()));
    }
}

std::vector<SheetRow> SheetReader::readOds(const QString &path)
{
    try {
        ZipArchive zip(path);
        return odsSheet(zip);
    } catch (const Failure &e) {
        throw SheetFailure(
            QStringLiteral("%1 is not a readable OpenDocument spreadsheet (.ods).\n%2")
                .arg(path, e.message()));
    }
}

} // namespace kit
