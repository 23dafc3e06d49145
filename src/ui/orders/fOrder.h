#pragma once

#include "shell/fBaseChild.h"

class QAction;
class QCheckBox;
class QMenu;
class TDmOrder;
class TOrderEditor;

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

    // Null once the screen has been closed.
    TDmOrder *DmOrder() const;
    TOrderEditor *Editor() const { return FEditor; }

    bool ValidateData() override;
    void FormClose() override;

public slots:
    void bCancelClick() override;
    void AddOrderLineItem1Click();
    void RemoveOrderLineItem1Click();
    void cbPersonNewLookupRec(const QString &name);
    void bPrintClick();

protected:
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void buildCommands();
    // The next blank order, with its lines in the grid; it is pending at once.
    void StartNewOrder();

    TOrderEditor *FEditor = nullptr;
};
