#pragma once

#include "base/Currency.h"
#include "data/cData.h"
#include "shell/fBaseChild.h"

#include <QColor>
#include <memory>

class TDmAuthorise;

namespace kit {
class TColumnListBox;
class TDBCheckBox;
class TDBGrid;
} // namespace kit
namespace Ui {
class FmAuthoriseClient;
}

// "Purchase Orders Authorisation": the orders waiting for authorisation, each shown
// with its header and lines; the user ticks those whose total is within their own
// authorisation level, and saves.
class TFmAuthorise : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmAuthorise(QWidget *owner);
    ~TFmAuthorise() override;

    kit::TColumnListBox *lbOrders;
    kit::TDBGrid *gLines;
    kit::TDBCheckBox *gbAuthorise;

    // Null once the screen has been closed.
    TDmAuthorise *DmAuthorise() const;
    // The logged-on user's level, read when the screen opened.
    Currency Limit() const { return FLimit; }
    // The total a list row carries; an order without lines (no total) counts as 0,
    // as the authorisation test reads it.
    Currency RowTotal(int row) const;
    // How a list row is drawn: white on blue when selected, white on red when its
    // total is above the limit, otherwise in the list's text and field colours (black
    // on white on a light desktop).
    struct RowColours {
        QColor text;
        QColor background;
    };
    RowColours lbOrdersDrawItem(int row, bool selected) const;

    void FormClose() override;

public slots:
    void lbOrdersClick();
    void gbAuthoriseClick();
    void ldsDataChange();
    void bCancelClick() override;

protected:
    bool SaveChanges() override;
    // Ticking writes the order: it needs the modify right.
    void RightsApplied() override;

private:
    void FillList();
    void ShowAuthoriseFor(int row);
    // Posts an edit of the order shown; false when another workstation's change
    // stopped it (the user has been told).
    bool postPending();
    void showConflict(const ERecordConflict &e);

    std::unique_ptr<Ui::FmAuthoriseClient> ui;
    Currency FLimit;
};
