#pragma once

#include "data/data.h"
#include "shell/fBaseChild.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class TDmInvoice;
class TInvoiceEditor;

namespace kit {
class TColumnListBox;
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TLookupCombo;
class TMatchList;
} // namespace kit

// "Search for Invoices": invoices found by received date, vendor, number or job
// code (or all of them), one shown with its order, vendor and export data, and
// corrected while it is not exported.
class TFmSearchInvoice : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    enum Filter { ByDate, ByVendor, ByNumber, ByJobCode, AllInvoices };

    explicit TFmSearchInvoice(QWidget *owner);
    ~TFmSearchInvoice() override;

    QComboBox *cbSelector;
    // The filters' tool bars, each shown only for its filter.
    QToolBar *tbDate;
    QDateEdit *ceFrom;
    QDateEdit *ceTo;
    QAction *bSearchDate;
    QToolBar *tbVendor;
    kit::TLookupCombo *cbsVendors;
    QToolBar *tbNumber;
    QLineEdit *esOrderNumber;
    // The invoices listed while a number is typed.
    kit::TMatchList *InvoiceNumberMatches;
    QToolBar *tbJobCode;
    kit::TLookupCombo *cbJobCode;

    kit::TColumnListBox *lbInvoices;
    // The invoice shown: header, lines and their commands, the close question.
    TInvoiceEditor *Editor;
    // The editor's fields as this screen names them, and what only this screen shows.
    QLineEdit *eOrderNumber;
    kit::TDBEdit *eInvoiceNumber;
    kit::TDBDateEdit *eInvoiceDate;
    kit::TDBCurrencyEdit *eInvoiceNet;
    kit::TDBCurrencyEdit *eInvoiceVat;
    QLineEdit *eInvoiceGross;
    QLineEdit *eVendorName;
    QLineEdit *eOrderAmount;
    kit::TDBEdit *LMDDBEdit1;
    kit::TDBDateEdit *DBDateEdit2;
    kit::TDBGrid *gInvoiceLines;

    // Null once the screen has been closed.
    TDmInvoice *DmInvoice() const;

    // Runs the chosen filter's search (the date filter's also by its button).
    void SearchByDate();
    void SearchByVendor(int vendorId);
    void SearchByNumber();
    void SearchByJobCode(int jobCodeId);
    void SearchAll();
    // Shows the invoice; -1 shows none.
    void OpenInvoice(qint64 invoiceId);

    void FormClose() override;

public slots:
    void bCancelClick() override;

protected:
    void showEvent(QShowEvent *event) override;
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void buildFields();
    void buildFilters();
    void cbSelectorChange(int index);
    void ShowFilterBar();
    void ShowResults(const TPList &list);
    void lbInvoicesChange(int key);
    // Fills the order, vendor and gross fields and locks what an exported invoice
    // may not change.
    void ShowInvoice();
    void ShowGross();
    // An invoice is open on the screen.
    bool HasInvoice() const;
    // Refuses a line command on an exported invoice, in words.
    bool LinesMayChange();

    qint64 FShownId = -1;
    bool FFilling = false;
};
