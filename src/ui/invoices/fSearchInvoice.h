#pragma once

#include "data/data.h"
#include "shell/fBaseChild.h"

#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QToolButton;
class TDmInvoice;
class TInvoiceLinesGrid;

namespace kit {
class TColumnListBox;
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TLookupCombo;
} // namespace kit

namespace Ui {
class FmSearchInvoiceClient;
}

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
    QToolBar *tbJobCode;
    kit::TLookupCombo *cbJobCode;

    kit::TColumnListBox *lbInvoices;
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
    QMenu *pmLines;
    QAction *AddInvoiceLines1;
    QAction *RemoveInvoiceLine1;
    kit::TDataSource *ldsLines;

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
    void AddInvoiceLines1Click();
    void RemoveInvoiceLine1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void buildFilters();
    void buildCommands();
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

    std::unique_ptr<Ui::FmSearchInvoiceClient> ui;
    TInvoiceLinesGrid *FLines;
    QString FPriceFormat;
    double FOrderAmount = 0;
    qint64 FShownId = -1;
    bool FFilling = false;
};
