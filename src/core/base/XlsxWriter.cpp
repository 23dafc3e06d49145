#include "XlsxWriter.h"

#include "FileWriteFailure.h"

#include <QFile>
#include <xlsxwriter.h>

namespace kit {

namespace {
enum Kind { TextKind, MoneyKind, CountKind, DateKind };
} // namespace

XlsxWriter::XlsxWriter(const QString &fileName, const QString &sheetName) : FFileName(fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    FBook = workbook_new(name.constData());
    if (!FBook)
        throw FileWriteFailure(fileName, QStringLiteral("the workbook could not be started"));
    // Sheet names are at most 31 characters and some characters are not allowed;
    // the caller's name is a fixed word of ours.
    FSheet = workbook_add_worksheet(FBook, sheetName.left(31).toUtf8().constData());
    if (!FSheet) {
        workbook_close(FBook);
        QFile::remove(fileName);
        throw FileWriteFailure(fileName, QStringLiteral("the sheet could not be added"));
    }
}

XlsxWriter::~XlsxWriter()
{
    // A writer dropped before close() (a failure on the way) leaves no half file.
    if (FBook) {
        workbook_close(FBook);
        QFile::remove(FFileName);
    }
}

lxw_format *XlsxWriter::format(int kind, bool bold)
{
    lxw_format *&slot = FFormats[kind][bold ? 1 : 0];
    if (slot)
        return slot;
    slot = workbook_add_format(FBook);
    if (bold)
        format_set_bold(slot);
    if (kind == MoneyKind)
        format_set_num_format(slot, moneyFormat().toUtf8().constData());
    else if (kind == CountKind)
        format_set_num_format(slot, "0");
    else if (kind == DateKind)
        format_set_num_format(slot, dateFormat().toUtf8().constData());
    return slot;
}

void XlsxWriter::check(int result)
{
    if (result != LXW_NO_ERROR)
        throw FileWriteFailure(FFileName,
                               QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(result))));
}

void XlsxWriter::text(int row, int column, const QString &value, bool bold)
{
    if (value.isEmpty())
        return;
    check(worksheet_write_string(FSheet, lxw_row_t(row), lxw_col_t(column),
                                 value.toUtf8().constData(), format(TextKind, bold)));
}

void XlsxWriter::money(int row, int column, Currency value, bool bold)
{
    // The amount exactly as the four decimals hold it: a column of them adds up in
    // the spreadsheet to the total written beside it.
    check(worksheet_write_number(FSheet, lxw_row_t(row), lxw_col_t(column), value.toDouble(),
                                 format(MoneyKind, bold)));
}

void XlsxWriter::count(int row, int column, double value, bool bold)
{
    check(worksheet_write_number(FSheet, lxw_row_t(row), lxw_col_t(column), value,
                                 format(CountKind, bold)));
}

void XlsxWriter::date(int row, int column, QDate value, bool bold)
{
    if (!value.isValid())
        return;
    lxw_datetime when{value.year(), value.month(), value.day(), 0, 0, 0.0};
    check(worksheet_write_datetime(FSheet, lxw_row_t(row), lxw_col_t(column), &when,
                                   format(DateKind, bold)));
}

void XlsxWriter::setColumnWidth(int column, double characters)
{
    check(worksheet_set_column(FSheet, lxw_col_t(column), lxw_col_t(column), characters, nullptr));
}

void XlsxWriter::close()
{
    lxw_workbook *book = FBook;
    FBook = nullptr;
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        QFile::remove(FFileName);
        throw FileWriteFailure(FFileName, QString::fromUtf8(lxw_strerror(result)));
    }
}

} // namespace kit
