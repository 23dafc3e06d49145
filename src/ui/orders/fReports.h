#pragma once

#include "shell/fBaseChild.h"

#include <QDate>
#include <memory>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class TDmOrder;

namespace kit {
class TLookupCombo;
}

namespace Ui {
class FmReportsClient;
}

// "System Reports": the four fixed procurement reports, each with its parameters and
// a button that runs it through the output prompt. The screen records nothing, so
// its record commands stay hidden; its data module only reads the vendor list.
class TFmReports : public TFmBaseChild {
    Q_OBJECT

public:
    static const TScreenPreamble Preamble;

    explicit TFmReports(QWidget *owner);
    ~TFmReports() override;

    // Null once the screen has been closed.
    TDmOrder *DmOrder() const;

    QDateEdit *UnFromDate;
    QDateEdit *UnToDate;
    QPushButton *bRunUn;
    QCheckBox *bShow;
    QPushButton *LMDExplorerButton2;
    QDateEdit *acFrom;
    QDateEdit *acTo;
    QCheckBox *acAsAtOn;
    QDateEdit *acAsAt;
    QRadioButton *rAcc;
    QRadioButton *rJob;
    QRadioButton *rBoth;
    QPushButton *LMDExplorerButton1;
    QDateEdit *ovFrom;
    QDateEdit *ovTo;
    kit::TLookupCombo *cbVendor;
    QPushButton *LMDExplorerButton3;

    // The accruals kind the radio buttons choose: 0 by account code, 1 by job code,
    // 2 by both.
    int AccrualsKind() const;
    // The day the accruals are run as at; null (today's report) unless "As at" is ticked.
    QDate AccrualsAsAt() const;

public slots:
    // Un-invoiced purchase orders.
    void bRunUnClick();
    // Standing orders.
    void LMDExplorerButton2Click();
    // Accruals.
    void LMDExplorerButton1Click();
    // Standing orders of the chosen vendor.
    void LMDExplorerButton3Click();

private:
    void setUpDates();
    void loadVendors();

    std::unique_ptr<Ui::FmReportsClient> ui;
};
