#pragma once

#include "Failure.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kit {

// The kinds of spreadsheet file the program reads.
enum class SheetFormat { Unknown, Xls, Xlsx, Ods };

// A spreadsheet file that is not one of the kinds read, or one of them too new or
// damaged to be read; its message says which in words.
class SheetFailure : public Failure {
public:
    using Failure::Failure;
};

// One row of a sheet that has something in it: its cells' texts from the first
// column, and its row number in the sheet (from 1).
struct SheetRow {
    qint64 number = 0;
    QStringList cells;
};

// One cell of an .xlsx sheet as written: its place (row from 1, column from 0), its
// type as the file gives it ("n" number, "s" or "inlineStr" or "str" text, "b"
// boolean, "e" error), its value (a shared text looked up) and its number format.
struct SheetCell {
    qint64 row = 0;
    qint64 column = 0;
    QString type;
    QString value;
    QString format;
};

// The first sheet of a spreadsheet file, as the texts of its cells: labels as they
// are, numbers in their shortest exact form, dates as YYYY-MM-DD. Rows with nothing
// in them are left out. The reader holds a file from outside to limits it cannot get
// round: the sheet's size (MaxRows, MaxColumns) and, for the zipped kinds, what they
// unpack to (ZipArchive) and any document type declaration in their XML, which a
// workbook never needs and entity tricks do.
class SheetReader {
public:
    static constexpr qint64 MaxRows = 1048576;
    static constexpr int MaxColumns = 256;
    // Files beyond this are refused before anything is read.
    static constexpr qint64 MaxFileSize = 128 * 1024 * 1024;

    // What the old format's readers say of a file they cannot read, in these words.
    static QString invalidExcelMessage();

    // The kind of file by its content; an archive that is neither kind, and any
    // other file, is Unknown.
    static SheetFormat formatOf(const QString &path);

    // Reads the first sheet of the file. Fails with SheetFailure: for an old-format
    // file too new or damaged, and for a file of no kind read at all, with
    // invalidExcelMessage(); for a damaged .xlsx or .ods file with a message naming
    // that kind and what is wrong.
    static std::vector<SheetRow> read(const QString &path);

    // An old-format file is read by tavermoss-xls, FreeXL in a process of its own with a
    // time and memory limit: a file that crashes, hangs or floods it is refused with
    // invalidExcelMessage() and this process goes on untouched.
    static std::vector<SheetRow> readXls(const QString &path);
    // The reader program: beside this program's own, or in a development build where it
    // was built.
    static QString xlsReaderProgram();
    // Runs `program` as the reader with a time limit; an empty program restores both.
    static void setXlsReaderForTests(const QString &program, int timeLimitMs = 0);
    // The rows of what the reader wrote for a whole sheet; SheetFailure if it is not
    // the reader's output or breaks the reader's limits.
    static std::vector<SheetRow> rowsOfXlsOutput(const QByteArray &output);
    static std::vector<SheetRow> readXlsx(const QString &path);
    static std::vector<SheetRow> readOds(const QString &path);
    // The cells of an .xlsx file's first sheet with their types and number formats,
    // in the order written.
    static std::vector<SheetCell> readXlsxCells(const QString &path);
};

} // namespace kit
