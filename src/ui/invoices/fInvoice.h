#pragma once

#include "shell/fBaseChild.h"

#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class TDmInvoice;
class TInvoiceLinesGrid;

namespace kit {
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBLookupCombo;
} // namespace kit

namespace Ui {
class FmInvoiceClient;
}

// "Process Invoices": one vendor invoice at a time recorded against an authorised
// order open for invoicing, its lines imported from the order or added by hand,
// and on saving the order marked invoiced in full or in part.
class TFmInvoice : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmInvoice(QWidget *owner);
    ~TFmInvoice() override;

    kit::TDBEdit *eInvoiceNumber;
    kit::TDBDateEdit *DBDateEdit1;
    kit::TDBLookupCombo *cbOrders;
    QToolButton *bCopy;
    QLineEdit *eVendorName;
    QLineEdit *eOrderAmount;
    kit::TDBCurrencyEdit *eInvNet;
    kit::TDBCurrencyEdit *eInvVat;
    QToolButton *bCalc;
    kit::TDBGrid *gInvoiceLines;
    // The lines' commands: the grid's pop-up menu, also behind a tool bar button.
    QMenu *pmLines;
    QAction *AddInvoiceLines1;
    QAction *RemoveInvoiceLine1;
    QToolButton *tbLines;
    kit::TDataSource *ldsLines;

    // Null once the screen has been closed.
    TDmInvoice *DmInvoice() const;

    bool ValidateData() override;
    void FormClose() override;

public slots:
    void bCancelClick() override;
    void bCopyClick();
    void bCalcClick();
    void AddInvoiceLines1Click();
    void RemoveInvoiceLine1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void buildCommands();
    // The order list of the orders open for invoicing.
    void FillOrderList();
    // A new invoice on the screen, as after a completed save.
    void StartNew();
    void cbOrdersChange(int key);
    // Vendor Name and Order Amount of the invoice's order.
    void ShowOrder();
    void UpdateCopyButton();

    std::unique_ptr<Ui::FmInvoiceClient> ui;
    TInvoiceLinesGrid *FLines;
    QString FPriceFormat;
    double FOrderAmount = 0;
    bool FClosing = false;
    // Set while a new invoice is put on the screen: its stamping is no user change.
    bool FStarting = false;
};
