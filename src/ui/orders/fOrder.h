#pragma once

#include "shell/fBaseChild.h"

#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QMenu;
class TDmOrder;
class TOrderLineGrid;

namespace Ui {
class FmOrderClient;
}

// "Raise New Purchase Order": a new order's header and lines, saved with a number, a
// total and (within the user's level) its authorisation, then the next blank order.
class TFmOrder : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmOrder(QWidget *owner);
    ~TFmOrder() override;

    QCheckBox *bPrint;
    QMenu *pmLines;
    QAction *AddOrderLineItem1;
    QAction *RemoveOrderLineItem1;
    QButtonGroup *rgVendors;

    // Null once the screen has been closed.
    TDmOrder *DmOrder() const;
    TOrderLineGrid *LineGrid() const { return FLineGrid; }

    bool ValidateData() override;
    void FormClose() override;

public slots:
    void bCancelClick() override;
    void AddOrderLineItem1Click();
    void RemoveOrderLineItem1Click();
    void rgVendorsClick();
    void cbPersonNewLookupRec(const QString &name);
    void bPrintClick();

protected:
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void buildCommands();
    void fillPeople();
    // The next blank order, with its lines in the grid; it is pending at once.
    void StartNewOrder();

    std::unique_ptr<Ui::FmOrderClient> ui;
    TOrderLineGrid *FLineGrid = nullptr;
};
