#pragma once

#include "kit/ListFillers.h"

#include <QObject>

class TDmInvoice;

namespace kit {
class TDBGrid;
}

// The lines grid of the invoice screens: its columns, the code pick lists, and
// what a change of a line does (a chosen code sets the line's id beside its
// text; a changed amount or code recomputes the invoice's totals).
class TInvoiceLinesGrid : public QObject {
    Q_OBJECT

public:
    enum Column { cDesc, cItemCode, cAmount, cVatCode, cAccCode, cJobCode };

    // withItemCode: the entry screen shows the item code, the search screen not.
    TInvoiceLinesGrid(kit::TDBGrid *grid, TDmInvoice *dm, const QString &amountFormat,
                      bool withItemCode);

    // Reads the VAT codes, and the account and job codes where their columns are
    // shown (the coding switches), in the data module's transaction.
    void FillPickLists();
    // Shows the current invoice's lines.
    void Bind();
    void SetEditable(bool editable);

    const kit::TStrings &VatCodes() const { return FVatCodes; }

signals:
    // The invoice's totals were recomputed.
    void totalsChanged();

private:
    void pickListCloseUp(int row, int column, int pickIndex);
    void cellEdited(int row, int column);
    void setPickList(int column, const kit::TStrings &codes);

    kit::TDBGrid *FGrid;
    TDmInvoice *FDm;
    kit::TStrings FVatCodes;
    kit::TStrings FAccountCodes;
    kit::TStrings FJobCodes;
};
