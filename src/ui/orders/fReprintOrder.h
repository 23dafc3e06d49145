#pragma once

#include "shell/fBaseChild.h"

#include <QList>
#include <memory>

class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class TDmReprintOrder;

namespace kit {
class TDBGrid;
}
namespace Ui {
class FmReprintOrderClient;
}

// An order waiting in the reprint queue: the number shown, the order it prints.
struct TPORef {
    QString OrderNumber;
    qint64 OrderId = 0;
};

// "Print & Reprint Purchase Orders": authorised orders listed (unprinted ones or all),
// picked into a queue and printed in one run; the printed flags are saved on request.
class TFmRePrintOrder : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmRePrintOrder(QWidget *owner);
    ~TFmRePrintOrder() override;

    QComboBox *lbSelect;
    kit::TDBGrid *gPOs;
    kit::TDBGrid *gLines;
    QListWidget *lbPOQ;
    QAction *ToolbarButton971; // "Print Order"
    QAction *tbPSetup;         // "Printer Setup"
    QMenu *pmView;
    QAction *AddPOtoReprintQueue1;
    QMenu *pmQ;
    QAction *RemovefromQueue1;
    QAction *ClearReprintQueue1;

    // Null once the screen has been closed.
    TDmReprintOrder *DmReprintOrder() const;
    // The queue in its order (sorted by the number's text).
    QList<TPORef> Queue() const;

    void FormClose() override;

public slots:
    void lbSelectChange();
    void ldsDataChange();
    void AddPOtoReprintQueue1Click();
    void RemovefromQueue1Click();
    void ClearReprintQueue1Click();
    void pmViewPopup();
    void pmQPopup();
    void ToolbarButton971Click();
    void tbPSetupClick();
    void bCancelClick() override;

protected:
    // The "Print?" tick and the print run write the orders: they need the modify right.
    void RightsApplied() override;
    bool SaveChanges() override;
    void AfterSave() override;

private:
    void buildCommands();
    void FillList();
    void AddToQueue(const TPORef &ref);

    std::unique_ptr<Ui::FmReprintOrderClient> ui;
};
