#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kit {

// Writes one sheet of an .xlsx workbook cell by cell: texts as texts, amounts as
// numbers shown in the money format, counts as whole numbers and dates as dates, so
// that a spreadsheet adds them up and sorts them as what they are. Rows and columns
// count from 0. Nothing is on disk until close(), which fails with FileWriteFailure
// when the file cannot be written.
class XlsxWriter {
public:
    static QString moneyFormat() { return QStringLiteral("#,##0.00;-#,##0.00"); }
    static QString dateFormat() { return QStringLiteral("yyyy-mm-dd"); }

    XlsxWriter(const QString &fileName, const QString &sheetName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // A bold cell marks a heading or a total.
    void text(int row, int column, const QString &value, bool bold = false);
    void money(int row, int column, Currency value, bool bold = false);
    void count(int row, int column, double value, bool bold = false);
    void date(int row, int column, QDate value, bool bold = false);
    void setColumnWidth(int column, double characters);
    void close();

private:
    lxw_format *format(int kind, bool bold);
    void check(int result);

    QString FFileName;
    lxw_workbook *FBook = nullptr;
    lxw_worksheet *FSheet = nullptr;
    // Formats by kind (text, money, count, date) and weight (plain, bold).
    lxw_format *FFormats[4][2] = {};
};

} // namespace kit
