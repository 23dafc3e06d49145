#pragma once

#include "data/data.h"
#include "shell/fBaseChild.h"

#include <QList>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class TDmOrder;
class TOrderEditor;

namespace kit {
class TColumnListBox;
class TLookupCombo;
class TMatchList;
} // namespace kit
namespace Ui {
class FmSearchPOClient;
}

// "Search for Purchase Orders": orders found by one of twelve criteria, the chosen one
// shown with its lines, corrected or deleted by a user whose level covers it, and an
// e-mail asking for its authorisation handed to the mail client.
class TFmSearchPO : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    enum Criterion {
        scOrderNumber,
        scDateRange,
        scVendor,
        scUninvoiced,
        scJobCode,
        scOrderingOfficer,
        scRequisition,
        scAuthorisingUser,
        scOrderingUser,
        scAccountCode,
        scItemCode,
        scAll
    };

    // Opens on no order, or on the given one with "Order Number" chosen.
    explicit TFmSearchPO(QWidget *owner, qint64 orderId = -1);
    ~TFmSearchPO() override;

    QComboBox *cbSelector;
    kit::TColumnListBox *lbOrders;
    // The criteria's toolbars, by criterion (null for those without one).
    QToolBar *CriterionToolbar(int criterion) const;
    QLineEdit *esOrderNumber;
    QDateEdit *ceFrom;
    QDateEdit *ceTo;
    QAction *LMDDockOfficeButton1; // the date range's search button
    kit::TLookupCombo *cbsVendors;
    kit::TLookupCombo *cbJobCode;
    kit::TLookupCombo *cbPerson;
    QLineEdit *eRequisition;
    kit::TLookupCombo *cbUser;
    kit::TLookupCombo *cbOrderUser;
    kit::TLookupCombo *cbAccCode;
    QLineEdit *efItemCode;
    // The orders listed while a number or an item code is typed.
    kit::TMatchList *OrderNumberMatches;
    kit::TMatchList *ItemCodeMatches;
    QAction *baAddLine;
    QAction *baRemoveLine;
    QAction *baEmailAuth;
    QAction *baPrintHistory;
    QMenu *pmLines;

    // Null once the screen has been closed.
    TDmOrder *DmOrder() const;
    TOrderEditor *Editor() const { return FEditor; }
    // Whether the loaded order may be changed by the logged-on user.
    bool OrderEditable() const { return FEditable; }

    void FormClose() override;

public slots:
    void cbSelectorChange();
    void esOrderNumberKeyDown();
    void LMDDockOfficeButton1Click();
    void cbsVendorsChange();
    void cbJobCodeChange();
    void cbPersonChange();
    void eRequisitionKeyDown();
    void cbAuthUserChange();
    void OrderByUserChange();
    void cbAccCodeChange();
    void efItemCodeKeyDown();
    void lbOrdersClick();
    // An order chosen from the matches listed while typing: shown as a click on a
    // result row shows it; the result list stays as it was.
    void matchChosen(int orderId);
    void ldsDataChange();
    void bRemoveClick() override;
    void bCancelClick() override;
    void baAddLineExecute();
    void baRemoveLineExecute();
    void baEmailAuthExecute();
    // The shown order's print history, read-only (Ctrl+H).
    void baPrintHistoryExecute();

protected:
    void RightsApplied() override;
    void showEvent(QShowEvent *event) override;
    void ReloadAfterConflict() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void buildToolbars();
    void buildCommands();
    void fillLists();
    void showResults(const TPList &list);
    // Loads an order (-1: none), shows it and applies the edit rule.
    void loadOrder(qint64 orderId);
    // Before another order is shown: unsaved changes of the shown one are kept or
    // thrown away, as the user says; false to stay on it.
    bool leaveShownOrder();
    void applyEditRule();
    void showCriterionToolbar();
    bool orderShown() const;

    std::unique_ptr<Ui::FmSearchPOClient> ui;
    TOrderEditor *FEditor = nullptr;
    QList<QToolBar *> FCriterionBars;
    bool FEditable = false;
    bool FFilling = false;
    // The shown order (or its lines) changed since it was loaded or saved.
    bool FOrderChanged = false;
    qint64 FShownId = -1;
};
