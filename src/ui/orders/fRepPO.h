#pragma once

#include "report/ReportData.h"
#include "report/ReportLayout.h"
#include "report/ReportOutput.h"

#include <QString>
#include <memory>

namespace fb {
class Transaction;
}

// The name the purchase order's own layout is stored under in the reports table.
inline const QString PurchaseOrderReportName = QStringLiteral("Purchase Order");

// The purchase order report: the order, its lines and its vendor read in the caller's
// transaction, our address and the settings in the global transaction, and the layout
// (the stored one when the reports table has it, else the built-in one). Lives for one
// run; the designer's Save commits the layout it stores.
class TFmRepPO {
public:
    TFmRepPO();
    ~TFmRepPO();
    TFmRepPO(const TFmRepPO &) = delete;
    TFmRepPO &operator=(const TFmRepPO &) = delete;

    // Reads the layout and opens the order's data in the given transaction. A stored
    // layout that cannot be read raises its ReportError.
    void Prepare(int orderId, fb::Transaction &tr);
    // Prints to the preview (toScreen) or the application printer; after a run that went
    // to the printer the order is marked printed, with the time, in the caller's transaction.
    // Every copy made (on the printer, or printed or saved from the preview) is recorded in
    // the order's print history; all but the first are stamped "COPY n".
    kit::report::ReportDevice Print(bool toScreen);
    // Writes the prepared report to a PDF file; marks and records nothing. Returns the page
    // count.
    int PrintToPdf(const QString &fileName);
    // Writes the prepared report to a PDF file as a copy of the order: recorded in its
    // print history and stamped like a printed copy. Returns the page count.
    int SaveAsPdf(const QString &fileName);
    // Opens the designer on the prepared report; Save there stores the layout.
    void Design();

    const kit::report::ReportLayout &Layout() const;
    // The our-address block as printed: address, contact name, phone.
    QString OurAddress() const;
    QString OurContact() const;
    QString OurPhone() const;
    QString MoneyFormat() const;
    QString TaxCaption() const; // "Plus VAT" or "Plus Tax"

    static kit::report::ReportLayout BuiltInLayout();
    // The columns a layout can print: the order's, its lines' (in the lines sub-report,
    // or as "lines.COLUMN" totals), its vendor's as "vendor.COLUMN", and our address
    // block and tax wording.
    static QStringList FieldNames();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Prints one order: to a preview window when toScreen is set, else to the printer (and
// then marks it printed in tr). Returns where the report went.
kit::report::ReportDevice PrintOrderReport(int orderId, fb::Transaction &tr, bool toScreen);
// Opens the purchase order report designer on the first order (an empty order when there
// is none), in the given transaction.
void DesignOrderReport(fb::Transaction &tr);
