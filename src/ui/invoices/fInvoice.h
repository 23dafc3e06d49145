#pragma once

#include "shell/fBaseChild.h"

class QLineEdit;
class QToolButton;
class TDmInvoice;
class TInvoiceEditor;

namespace kit {
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBLookupCombo;
} // namespace kit

// "Process Invoices": one vendor invoice at a time recorded against an authorised
// order open for invoicing, its lines imported from the order or added by hand,
// and on saving the order marked invoiced in full or in part.
class TFmInvoice : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmInvoice(QWidget *owner);
    ~TFmInvoice() override;

    // The invoice being recorded: header, lines and their commands, the close question.
    TInvoiceEditor *Editor;
    // The editor's fields as this screen names them, and the order chosen for the invoice.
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
    // The lines' commands of the editor, also behind a tool bar button.
    QToolButton *tbLines;

    // Null once the screen has been closed.
    TDmInvoice *DmInvoice() const;

    bool ValidateData() override;
    void FormClose() override;

public slots:
    void bCancelClick() override;
    void bCopyClick();
    void bCalcClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void buildFields();
    void buildCommands();
    // Lines are written only with the rights to change and to add.
    bool LinesMayChange() const;
    // The order list of the orders open for invoicing.
    void FillOrderList();
    // A new invoice on the screen, as after a completed save.
    void StartNew();
    void cbOrdersChange(int key);
    void UpdateCopyButton();

    bool FClosing = false;
    // Set while a new invoice is put on the screen: its stamping is no user change.
    bool FStarting = false;
};
