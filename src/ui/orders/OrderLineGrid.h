#pragma once

#include "kit/DataSource.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"

#include <QObject>
#include <QVariant>

class TDmOrder;

// The lines grid of the order screens: its columns in order with their money formats,
// the code pick lists shown per the coding switches, the net cost and order total kept
// up to date as quantities and prices change, and a code's id set when it is picked.
class TOrderLineGrid : public QObject {
    Q_OBJECT

public:
    enum Column { cItemDesc, cItemCode, cUnitPrice, cQuantity, cPrice, cAccCode, cJobCode };
    // Neither a price nor a quantity may go beyond this.
    static constexpr double MaximumAmount = 1e12;

    TOrderLineGrid(kit::TDBGrid *grid, TDmOrder *dm, QObject *parent);
    ~TOrderLineGrid() override;

    // Shows the lines of the module's order (reloaded for it when it changed).
    void Bind();
    void Unbind();
    kit::TDataSource *Source() const { return ldsOrderLines; }
    // Locks every column (the item code included) when the order may not be changed.
    void SetEditable(bool editable);
    // Moves the grid's focus to the description of the current line.
    void FocusDescription();
    // The lines' check before a save, run as the header's checks are: the empty cell
    // of the first line that may not be saved as it is turns yellow and takes the
    // focus, and EValidation names the line. A passing check clears the mark.
    void CheckLines();

    const kit::TStrings &AccountCodes() const { return FAccCodes; }
    const kit::TStrings &JobCodes() const { return FJobCodes; }

    // Handlers of the grid, named as the screens name them.
    void ldsOrderLinesDataChange();
    void cAccCodeCloseUp(int pickIndex);
    void cJobCodeCloseUp(int pickIndex);

private:
    // An amount typed out of range (or not an amount) is refused with the reason.
    void amountRefused(int row, int column, const QString &entered, kit::TGridModel::Refusal why);
    void currentLineChanged();
    void remember();

    kit::TDBGrid *FGrid;
    TDmOrder *FDm;
    kit::TDataSource *ldsOrderLines;
    kit::TStrings FAccCodes;
    kit::TStrings FJobCodes;
    // The current line's quantity and unit price as last seen, to tell which field
    // a change of the line touched.
    QVariant FLineId, FQuantity, FUnitPrice;
    bool FUpdating = false;
};
