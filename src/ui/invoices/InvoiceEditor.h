#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class TDmInvoice;
class TFmBaseChild;
class TInvoiceLinesGrid;
enum class TCloseResult;

namespace kit {
class TDataSource;
class TDBCurrencyEdit;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
} // namespace kit

// The invoice as both invoice screens edit it: the header fields, the lines grid with
// its pick lists and the commands that add and remove lines, and the save that asks
// whether the invoice closes its order. A screen places the header fields among its
// own, says when the lines may change, and keeps what only it does (choosing the
// order of a new invoice, finding stored ones).
class TInvoiceEditor : public QWidget {
    Q_OBJECT

public:
    // What the screen's fields are called: the entry screen and the search screen
    // name the date and the two totals differently.
    struct Names {
        QString Date;
        QString Net;
        QString Vat;
    };
    // One line of the header: its caption (whose Alt letter goes to the field), the
    // field, and a button beside it.
    struct Row {
        QString Caption;
        QWidget *Field = nullptr;
        QWidget *Beside = nullptr;
    };

    // withItemCode: the lines show the item code (new invoices do). linesMayChange
    // is asked before a line is added or removed; it tells the user why not itself.
    TInvoiceEditor(TFmBaseChild *screen, TDmInvoice *dm, const Names &names, bool withItemCode,
                   std::function<bool()> linesMayChange);

    kit::TDBEdit *eInvoiceNumber;
    kit::TDBDateEdit *eDate;
    QLineEdit *eVendorName;
    QLineEdit *eOrderAmount;
    kit::TDBCurrencyEdit *eNet;
    kit::TDBCurrencyEdit *eVat;
    kit::TDBGrid *gInvoiceLines;
    // The lines' commands, on the grid's pop-up menu and the screen's menu.
    QMenu *pmLines;
    QAction *AddInvoiceLines1;
    QAction *RemoveInvoiceLine1;
    kit::TDataSource *ldsLines;

    const QString &PriceFormat() const { return FPriceFormat; }

    // Lays the header out in two columns read row by row, each row's field followed by
    // its button, and the lines under it; framed: each part in a titled group, as the
    // search screen shows them. The tab order follows the rows, then the lines.
    void Arrange(const QList<Row> &left, const QList<Row> &right, bool framed);
    // Binds the header fields to the invoice through the screen's data source.
    void BindHeader();
    // Reads the VAT codes, and the account and job codes where their columns show.
    void FillPickLists();
    // Shows the current invoice's lines.
    void BindLines();
    // Lets go of the lines before the data module goes.
    void Unbind();
    // Vendor Name and Order Amount of the invoice's order; ClearOrder: none.
    void ShowOrder();
    void ClearOrder();
    // Number, date, VAT and the lines as a whole, or the lines alone.
    void SetEditable(bool editable);
    void SetLinesEditable(bool editable);
    // Asks the close question with the invoice's net against the order amount shown,
    // and saves the invoice and the order's flags after the answer.
    TCloseResult SaveClosingInvoice();

    void AddInvoiceLines1Click();
    void RemoveInvoiceLine1Click();

signals:
    // A line was added or removed.
    void linesChanged();

private:
    void buildFields(const Names &names);
    void buildCommands();

    TFmBaseChild *FScreen;
    TDmInvoice *FDm;
    TInvoiceLinesGrid *FLines;
    std::function<bool()> FLinesMayChange;
    QString FPriceFormat;
    double FOrderAmount = 0;
};
